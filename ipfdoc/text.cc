// ipfdoc text: the headings chosen, each as a title line with its number
// and an underline, then its text in the book's own layout.
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "ipfdoc/commands.h"
#include "ipfdoc/fold.h"
#include "ipfdoc/layout.h"
#include "ipfdoc/openbook.h"

namespace ipfdoc {

namespace {

// The headings a selection names, in the order given, each once; false
// with `error` set when a selection cannot be read.
bool select(const OpenBook& b, const TextRequest& request, std::vector<uint32_t>& chosen,
            std::string& error) {
  const ipf::Book& book = b.book;
  uint32_t count = book.headcount();
  std::set<uint32_t> seen;
  auto add = [&](uint32_t i) {
    if (seen.insert(i).second) chosen.push_back(i);
    if (!request.subheadings) return;
    unsigned level = book.level(i);
    for (uint32_t j = i + 1; j < count && book.level(j) > level; ++j)
      if (seen.insert(j).second) chosen.push_back(j);
  };
  if (request.selections.empty() && request.titles.empty()) {
    for (uint32_t i = 0; i < count; ++i) chosen.push_back(i);
    return true;
  }
  for (const std::string& s : request.selections) {
    char* end = nullptr;
    unsigned long first = std::strtoul(s.c_str(), &end, 10), last = first;
    if (end != s.c_str() && *end == '-') last = std::strtoul(end + 1, &end, 10);
    if (s.empty() || *end || first < 1 || last < first || last > count) {
      error = "no heading '" + s + "' (the book has headings 1 to " + std::to_string(count) + ")";
      return false;
    }
    for (unsigned long i = first; i <= last; ++i) add(uint32_t(i - 1));
  }
  for (const std::string& t : request.titles) {
    std::string want = asciilower(t);
    for (uint32_t i = 0; i < count; ++i) {
      ipf::HeadingEntry h = book.heading(i);
      if (asciilower(b.text(h.title, h.titlesize)).find(want) != std::string::npos) add(i);
    }
  }
  return true;
}

// The output goes on in pieces of about this size.
constexpr size_t kFlushAt = size_t(1) << 20;

size_t terminalwidth() {
  struct winsize ws;
  if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  return 80;
}

}  // namespace

int text(const std::string& path, const TextRequest& request, std::string& out, Messages& messages) {
  std::string error;
  std::unique_ptr<OpenBook> b = openbook(path, request.codepage, error);
  if (!b) {
    messages.add(path, error);
    return 2;
  }
  if (!b->warning.empty() && !request.raw) messages.add(path, b->warning);
  std::vector<uint32_t> chosen;
  if (!select(*b, request, chosen, error)) {
    messages.add(path, error);
    return 2;
  }
  const ipf::Book& book = b->book;
  auto convert = [&](const uint8_t* s, size_t n) {
    return request.raw ? std::string(reinterpret_cast<const char*>(s), n) : b->text(s, n);
  };
  std::vector<std::string> words(book.words().size());
  for (size_t w = 0; w < words.size(); ++w) words[w] = convert(book.words()[w].text, book.words()[w].size);
  Layout layout(book, words, request.width ? request.width : terminalwidth());
  bool pendingblank = false;  // the bytes flushed last ended in a blank line
  for (size_t k = 0; k < chosen.size(); ++k) {
    uint32_t i = chosen[k];
    ipf::HeadingEntry h = book.heading(i);
    std::string title = std::to_string(i + 1) + "  " + convert(h.title, h.titlesize);
    // One blank line between headings.
    bool blankend = pendingblank || (out.size() >= 2 && out.compare(out.size() - 2, 2, "\n\n") == 0);
    if (k && !blankend) out += '\n';
    pendingblank = false;
    out += title + "\n" + std::string(cells(title), h.level() <= 1 ? '=' : '-') + "\n\n";
    layout.heading(i, out);
    if (request.flush && out.size() >= kFlushAt) {
      pendingblank = out.size() >= 2 && out.compare(out.size() - 2, 2, "\n\n") == 0;
      request.flush(out);
    }
  }
  return 0;
}

}  // namespace ipfdoc

// ipfdoc text: the headings chosen, each as a title line with its number
// and an underline, then its text in the book's own layout.

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <set>
#include <stdexcept>

#include "helpfile/inorder.h"
#include "os/os.h"
#include "reader/bookindex.h"
#include "reader/commands.h"
#include "reader/document.h"
#include "reader/fold.h"
#include "reader/openbook.h"
#include "reader/text/layout.h"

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
  if (request.selections.empty() && request.titles.empty() && request.keywords.empty()) {
    chosen.resize(count);
    for (uint32_t i = 0; i < count; ++i) chosen[i] = i;
    return true;
  }
  for (const std::string& s : request.selections) {
    char* end = nullptr;
    // Digits, or digits, '-' and digits.
    bool digits = !s.empty() && std::isdigit(static_cast<unsigned char>(s[0]));
    unsigned long first = std::strtoul(s.c_str(), &end, 10), last = first;
    if (digits && *end == '-') {
      digits = std::isdigit(static_cast<unsigned char>(end[1]));
      last = std::strtoul(end + 1, &end, 10);
    }
    if (digits && !*end && first >= 1 && last < first) {
      error = say::reversed(s, first, last);
      return false;
    }
    if (!digits || *end || first < 1 || last > count) {
      error = say::noheading(s, count);
      return false;
    }
    for (unsigned long i = first; i <= last; ++i) add(uint32_t(i - 1));
  }
  for (const std::string& t : request.titles) {
    std::string want = asciilower(t);
    bool any = false;
    for (uint32_t i = 0; i < count; ++i) {
      ipf::HeadingEntry h = book.heading(i);
      if (asciilower(b.text(h.title, h.titlesize)).find(want) == std::string::npos) continue;
      add(i);
      any = true;
    }
    if (!any) {
      error = say::notitle(t);
      return false;
    }
  }
  // An index entry holds the words when its text does or, for a
  // second-level entry, its first-level entry's text and its own do.
  const std::vector<IndexEntry> entries = request.keywords.empty() ? std::vector<IndexEntry>() : readindex(b);
  for (const std::string& k : request.keywords) {
    const std::string want = searchfold(k, true);
    if (want.find_first_not_of(" \t") == std::string::npos) {
      error = say::kNoWords;
      return false;
    }
    std::set<uint32_t> headings;
    for (const IndexEntry& e : entries) {
      std::string text = searchfold(e.text, true);
      if (e.parent >= 0) text = searchfold(entries[size_t(e.parent)].text, true) + " " + text;
      if (text.find(want) != std::string::npos) headings.insert(e.headings.begin(), e.headings.end());
    }
    if (headings.empty()) {
      error = say::noentry(k);
      return false;
    }
    for (uint32_t i : headings) add(i);
  }
  return true;
}

// The output goes on in pieces of about this size.
constexpr size_t kFlushAt = size_t(1) << 20;

bool endsblank(const std::string& s) { return s.size() >= 2 && s.compare(s.size() - 2, 2, "\n\n") == 0; }

// Headings per chunk when two threads lay out a book.
constexpr size_t kChunk = 64;

// Lays out n headings in chunks: layoutchunk(layout, page, from, to, s)
// lays out headings from..to - 1 into s, and emit(from, s) takes each
// chunk's text in order, in one piece or, for a chunk that grows large,
// in several. Two threads share the chunks when there are two
// processors, each with a layout and a converter of code page `codepage`
// of its own.
template <typename Prepare, typename LayoutChunk, typename Emit>
void inchunks(size_t n, size_t width, const ipf::Book& book, const Dictionary& words, int codepage,
              Prepare prepare, LayoutChunk layoutchunk, Emit emit) {
  const size_t chunks = (n + kChunk - 1) / kChunk;
  ipf::InOrder<std::string> sequence([&](size_t k, std::string& s) {
    emit(k * kChunk, s);
    s.clear();
    return true;
  });
  std::mutex mutex;
  std::exception_ptr failure;
  auto work = [&] {
    try {
      Layout layout(book, words, width);
      std::unique_ptr<CodePage> page = CodePage::open(codepage);
      if (!page) throw std::runtime_error("no converter for code page " + std::to_string(codepage));
      prepare(layout, *page);
      // A chunk whose text grows large passes it on as it goes, keeping
      // its last two bytes, which tell whether it ends in a blank line:
      // what is held stays small however much the book's headings expand.
      size_t k = 0;
      layout.onspill([&](std::string& s) {
        std::string piece(s, 0, s.size() - 2);
        s.erase(0, s.size() - 2);
        if (!sequence.pass(k, piece)) throw std::runtime_error("stopped");
      });
      std::string s;
      while ((k = sequence.take()) < chunks && sequence.begin(k)) {
        s.clear();
        layoutchunk(layout, *page, k * kChunk, std::min(n, (k + 1) * kChunk), s);
        if (!sequence.pass(k, s)) return;
        sequence.finish(k);
      }
    } catch (...) {
      std::unique_lock<std::mutex> lock(mutex);
      if (!failure) failure = std::current_exception();
      sequence.abandon();
    }
  };
  ipf::ontwothreads(chunks > 1 ? ipf::os::processors() : 1, work);
  if (failure) std::rethrow_exception(failure);
}

size_t terminalwidth() {
  const int columns = ipf::os::terminalwidth(stdout);
  return columns > 0 ? size_t(columns) : 80;
}

}  // namespace

int text(const std::string& path, const TextRequest& request, std::string& out, Messages& messages) {
  // The stored bytes are shown in no code page: no warning of one.
  std::unique_ptr<OpenBook> b = openreported(path, request.codepage, messages, !request.raw);
  if (!b) return kTrouble;
  std::string error;
  std::vector<uint32_t> chosen;
  if (!select(*b, request, chosen, error)) {
    messages.add(path, error);
    return kTrouble;
  }
  const ipf::Book& book = b->book;
  Dictionary words = convertwords(book, request.raw ? nullptr : b->codepage.get());
  const size_t width = request.width ? request.width : terminalwidth();
  const bool wholebook = request.selections.empty() && request.titles.empty() && request.keywords.empty();
  const std::vector<int64_t> under = wholebook ? shownunder(book) : std::vector<int64_t>();
  auto title = [&](const CodePage& page, uint32_t i, std::string& s) {
    ipf::HeadingEntry h = book.heading(i);
    if (request.raw)
      s.append(reinterpret_cast<const char*>(h.title), h.titlesize);
    else
      page.append(s, h.title, h.titlesize);
  };
  auto prepare = [&](Layout& layout, const CodePage& page) {
    layout.showlinks(request.links);
    layout.terminalcodes(request.colour);
    // The stored bytes stay as they are: no title of ours among them.
    if (!request.raw) layout.titles([&title, &page](uint32_t i, std::string& s) { title(page, i, s); });
  };
  // Lays out chosen[from..to) into `s`, each heading under its title line,
  // one blank line between headings. Titles are converted by `page`, a
  // converter of the calling thread's own.
  auto layoutchunk = [&](Layout& layout, const CodePage& page, size_t from, size_t to, std::string& s) {
    for (size_t k = from; k < to; ++k) {
      if (k > from && !endsblank(s)) s += '\n';
      ipf::HeadingEntry h = book.heading(chosen[k]);
      size_t start = s.size();
      s += std::to_string(chosen[k] + 1);
      s += "  ";
      title(page, chosen[k], s);
      // The underline as long as the title, within the width.
      size_t n = std::min(cells(s.substr(start)), width);
      s += '\n';
      s.append(n, h.level() <= 1 ? '=' : '-');
      s += "\n\n";
      if (!under.empty() && under[chosen[k]] >= 0) {
        const uint32_t where = uint32_t(under[chosen[k]]);
        s += "[shown in place in " + std::to_string(where + 1) + "  ";
        title(page, where, s);
        s += "]\n";
        continue;
      }
      layout.heading(chosen[k], s);
    }
  };
  bool blank = false;          // what went out so far ends in a blank line
  size_t lastfrom = SIZE_MAX;  // the chunk written last, whose further pieces follow it directly
  auto emit = [&](size_t from, const std::string& s) {
    if (from != lastfrom && from && !blank) out += '\n';
    lastfrom = from;
    out += s;
    blank = endsblank(s);
    if (request.flush && out.size() >= kFlushAt) request.flush(out);
  };
  // The output is handed on in pieces of about kFlushAt bytes: its room is
  // made once.
  if (request.flush) out.reserve(out.size() + 2 * kFlushAt);
  inchunks(chosen.size(), width, book, words, b->codepage->number(), prepare, layoutchunk, emit);
  return reportdamage(*b, messages) ? kTrouble : kDone;
}

}  // namespace ipfdoc

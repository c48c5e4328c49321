// ipfdoc index: the book's index, an entry per line, each followed by the
// headings it leads to; a second-level entry stands under its first-level
// one, two blanks further in.
#include "reader/bookindex.h"
#include "reader/commands.h"
#include "reader/json.h"
#include "reader/openbook.h"

namespace ipfdoc {

int index(const std::string& path, bool json, int codepage, std::string& out, Messages& messages) {
  std::unique_ptr<OpenBook> b = openreported(path, codepage, messages);
  if (!b) return kTrouble;
  const ipf::Book& book = b->book;
  // An entry and a title are each one line: a line break the book stores
  // in them is a blank.
  auto oneline = [](std::string s) {
    for (char& c : s)
      if (c == '\n' || c == '\r') c = ' ';
    return s;
  };
  auto title = [&](uint32_t i) {
    ipf::HeadingEntry h = book.heading(i);
    return oneline(b->text(h.title, h.titlesize));
  };
  const std::vector<IndexEntry> entries = readindex(*b);
  for (const IndexEntry& e : entries) {
    if (json) {
      out += "{\"entry\":" + jsonstring(e.text) + ",\"level\":" + std::to_string(e.level) + ",\"parent\":" +
             (e.parent >= 0 ? jsonstring(entries[size_t(e.parent)].text) : std::string("null")) +
             ",\"headings\":[";
      for (size_t k = 0; k < e.headings.size(); ++k)
        out += std::string(k ? "," : "") + "{\"heading\":" + std::to_string(e.headings[k] + 1) +
               ",\"title\":" + jsonstring(title(e.headings[k])) + "}";
      out += "]}\n";
      continue;
    }
    const std::string indent(e.level == 2 ? 2 : 0, ' ');
    out += indent + oneline(e.text) + "\n";
    for (uint32_t h : e.headings) out += indent + "    " + std::to_string(h + 1) + "  " + title(h) + "\n";
  }
  return reportdamage(*b, messages) ? kTrouble : kDone;
}

}  // namespace ipfdoc

// ipfdoc toc: the contents as an indented tree, two blanks per level, each
// heading with the number that ipfconv's contents list gives it.
#include "reader/commands.h"
#include "reader/json.h"
#include "reader/openbook.h"

namespace ipfdoc {

int toc(const std::string& path, bool json, int codepage, std::string& out, Messages& messages) {
  std::unique_ptr<OpenBook> b = openreported(path, codepage, messages);
  if (!b) return kTrouble;
  const ipf::Book& book = b->book;
  for (uint32_t i = 0; i < book.headcount(); ++i) {
    ipf::HeadingEntry h = book.heading(i);
    std::string title = b->text(h.title, h.titlesize);
    // Level 0 marks footnotes and pop-ups: hidden entries without a place
    // in the tree.
    bool footnote = h.level() == 0;
    if (json) {
      out += "{\"heading\":" + std::to_string(i + 1) + ",\"level\":" + std::to_string(h.level()) +
             ",\"title\":" + jsonstring(title) +
             ",\"hidden\":" + (h.hidden() || footnote ? "true" : "false") +
             ",\"footnote\":" + (footnote ? "true" : "false") + "}\n";
      continue;
    }
    out += std::string(2 * (footnote ? 0 : h.level() - 1), ' ') + std::to_string(i + 1) + "  " + title;
    if (footnote)
      out += "  (footnote)";
    else if (h.hidden())
      out += "  (hidden)";
    out += "\n";
  }
  return reportdamage(*b, messages) ? kTrouble : kDone;
}

}  // namespace ipfdoc

/*
 * Joins a book's dictionary words into one string, with a table of their starts.
 */
#include "ipfdoc/dictionary.h"

namespace ipfdoc {

Dictionary convertwords(const ipf::Book& book, const CodePage* page) {
  Dictionary d;
  const auto& words = book.words();
  d.start.reserve(words.size() + 1);
  for (const ipf::Word& w : words) {
    d.start.push_back(uint32_t(d.text.size()));
    if (page)
      page->append(d.text, w.text, w.size);
    else
      d.text.append(reinterpret_cast<const char*>(w.text), w.size);
    d.text += '\n';
  }
  // One entry past the last word: "ab" and "c" give 0, 3, 5.
  d.start.push_back(uint32_t(d.text.size()));
  d.text.append(Dictionary::kSlack, '\0');
  return d;
}

}  // namespace ipfdoc

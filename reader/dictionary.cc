#include "reader/dictionary.h"

namespace ipfdoc {

Dictionary convertwords(const ipf::Book& book, const CodePage* page) {
  Dictionary d;
  const auto& words = book.words();
  d.start.reserve(words.size() + 1);
  // Room for the stored bytes and a quarter more, which most books' UTF-8
  // stays within: the text is not copied again and again as it grows.
  size_t stored = 0;
  for (const ipf::Word& w : words) stored += w.size + 1;
  d.text.reserve(stored + stored / 4 + Dictionary::kSlack);
  for (const ipf::Word& w : words) {
    d.start.push_back(uint32_t(d.text.size()));
    if (page)
      page->append(d.text, w.text, w.size);
    else
      d.text.append(reinterpret_cast<const char*>(w.text), w.size);
    d.text += '\n';
  }
  d.start.push_back(uint32_t(d.text.size()));
  d.text.append(Dictionary::kSlack, '\0');
  return d;
}

}  // namespace ipfdoc

#include "reader/dictionary.h"

namespace ipfdoc {

Dictionary convertwords(const ipf::Book& book, const CodePage* page) {
  Dictionary d;
  const auto& words = book.words();
  // Room for the stored bytes and a quarter more, which most books' UTF-8
  // stays within: the text is not copied again and again as it grows.
  size_t stored = 0;
  for (const ipf::Word& w : words) stored += w.size;
  d.reserve(words.size(), stored + stored / 4);
  std::string utf8;
  for (const ipf::Word& w : words) {
    utf8.clear();
    if (page)
      page->append(utf8, w.text, w.size);
    else
      utf8.assign(reinterpret_cast<const char*>(w.text), w.size);
    d.add(utf8);
  }
  return d;
}

void convertword(const ipf::Book& book, const CodePage& page, uint32_t w, Dictionary& words) {
  const ipf::Word word = book.words()[w];
  std::string utf8;
  page.append(utf8, word.text, word.size);
  words.set(w, utf8);
}

}  // namespace ipfdoc

/*
 * Runs the dictionary search first, then turns to the titles: for a yes or no only if no word
 * matched, for a listing in every case.
 */
#include "search/search.h"

#include <vector>

#include "search/findheading.h"
#include "search/findword.h"

namespace ipf {

int search(const Book& book, std::string pattern, int hitlist, SearchKind kind, OutFile& out) {
  // One slot per word, since findword() stores by index.
  std::vector<uint32_t> foundwords(size_t(book.wordcount()) + 1, 0);
  uint32_t words = findword(pattern, book.wordcount(), foundwords, hitlist, book.dictionary(), kind);
  int titles = 0;
  if (hitlist == 0) {
    if (!words) titles = findheading(book, pattern, book.headcount(), kind);
  } else {
    titles = findall(book, pattern, book.headcount(), words, foundwords, kind, out);
  }
  return titles || words ? 1 : 0;
}

}  // namespace ipf

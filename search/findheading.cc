/*
 * Searches the titles of a book by testing its headings in order, either stopping at the first
 * match or writing a line for each hit. The listing also takes in headings whose sections hold
 * words already found in the dictionary, so the dictionary search has to run first. The title test
 * folds only the title, so both entry points fold the pattern before their loops.
 */
#include "search/findheading.h"

#include <string_view>

#include "helpfile/ictoa.h"
#include "search/fold.h"
#include "search/sectionhits.h"

namespace ipf {

namespace {

bool titlematch(const HeadingEntry& h, const std::string& pattern, SearchKind kind) {
  char title[255];
  copyfolded(h.title, h.titlesize, kind.exactcase, title);
  std::string_view t(title, h.titlesize);
  // Only the first occurrence counts: as a whole word, "cat" is not found in "concat cat", since
  // the one at 3 follows an "n".
  size_t at = t.find(pattern);
  if (at == std::string_view::npos) return false;
  if (!kind.wholeword) return true;
  size_t end = at + pattern.size();
  return (end == t.size() || t[end] == ' ') && (at == 0 || t[at - 1] == ' ');
}

void hitline(OutFile& out, uint32_t i, const HeadingEntry& h) {
  char num[11];
  size_t d = ictoa(i + 1, num);
  out.blanks(6 - d);
  out.write(num, d);
  out.blanks(4);
  out.write(reinterpret_cast<const char*>(h.title), h.titlesize);
  out.newline();
}

}  // namespace

int findheading(const Book& book, std::string& pattern, uint32_t headcount, SearchKind kind) {
  if (!kind.exactcase) fold(pattern);
  for (uint32_t i = 0; i < headcount; ++i)
    if (titlematch(book.heading(i), pattern, kind)) return 1;
  return 0;
}

int findall(const Book& book, std::string& pattern, uint32_t headcount, uint32_t foundcount,
            const std::vector<uint32_t>& foundwords, SearchKind kind, OutFile& out) {
  if (!kind.exactcase) fold(pattern);
  std::vector<bool> found(65536, false);
  // Sections name words by 16-bit numbers, so the marks are kept by the low 16 bits.
  for (uint32_t k = 0; k < foundcount; ++k) found[foundwords[k] & 0xFFFF] = true;
  SectionHits hits(book, found);
  for (uint32_t i = 0; i < headcount; ++i) {
    HeadingEntry h = book.heading(i);
    // Sections are looked at only when the title fails and some word was found.
    if (titlematch(h, pattern, kind) || (foundcount && hits.any(h))) hitline(out, i, h);
  }
  return 0;
}

}  // namespace ipf

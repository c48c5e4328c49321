/*
 * Answers whether a heading's sections list a marked word, keeping one remembered answer per
 * section that later headings reuse. The marks are held by reference, so they must outlive the
 * object and stay unchanged between calls.
 */
#include "search/sectionhits.h"

namespace ipf {

SectionHits::SectionHits(const Book& book, const std::vector<bool>& marked)
    : book_(book), marked_(marked), known_(book.sectcount(), kUnknown) {}

bool SectionHits::any(const HeadingEntry& h) {
  for (uint32_t k = 0; k < h.sections.count; ++k) {
    uint32_t s = h.sections.number(book_, k);
    // known_ has one entry per section of the book, so larger numbers are skipped.
    if (s >= book_.sectcount()) continue;
    if (known_[s] == kUnknown) known_[s] = lists(book_.section(s)) ? kYes : kNo;
    if (known_[s] == kYes) return true;
  }
  return false;
}

bool SectionHits::lists(const SectionView& section) const {
  for (uint32_t e = 0; e < section.listsize; ++e)
    if (marked_[section.word(e)]) return true;
  return false;
}

}  // namespace ipf

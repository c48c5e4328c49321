// Which headings list a marked dictionary word in one of their sections.
// Whether a section lists one is worked out the first time a heading asks,
// so a section listed under many headings, or many times under one, is
// read once per search.
#pragma once

#include <cstdint>
#include <vector>

#include "helpfile/book.h"

namespace ipf {

class SectionHits {
 public:
  // `marked` has an entry for every 16-bit word number.
  SectionHits(const Book& book, const std::vector<bool>& marked);

  // True when a section of `h` lists a marked word.
  bool any(const HeadingEntry& h);

 private:
  enum : uint8_t { kUnknown, kNo, kYes };
  bool lists(const SectionView& section) const;

  const Book& book_;
  const std::vector<bool>& marked_;
  std::vector<uint8_t> known_;
};

}  // namespace ipf

// The consumed marks of one run, apart from the book: a heading is written
// at most once, whether the range, the sub-heading walk or an expansion in
// place reaches it. A heading whose offset reads 0 (or lies past the end
// of the file) counts as written from the start.
//
// Threads converting distinct headings may consume them side by side:
// each writes only its own headings' slots.
#pragma once

#include <cstdint>
#include <vector>

#include "helpfile/book.h"

namespace ipf {

class Marks {
 public:
  explicit Marks(const Book& book) : book_(book), consumed_(book.headcount(), 0) {}

  bool consumed(uint32_t i) const {
    return i >= consumed_.size() || consumed_[i] || book_.headoffset(i) == 0;
  }
  void consume(uint32_t i) {
    if (i < consumed_.size()) consumed_[i] = 1;
  }

 private:
  const Book& book_;
  Table<uint8_t> consumed_;  // one byte per heading, so that threads write apart
};

}  // namespace ipf

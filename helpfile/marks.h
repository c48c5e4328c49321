// The consumed marks of one run, apart from the book: a heading is written
// at most once, whether the range, the sub-heading walk or an expansion in
// place reaches it. `allhead` starts as the book's heading offsets; a slot
// of 0 marks its heading consumed, so a heading whose offset reads 0 (or
// lies past the end of the file) counts as written from the start.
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
  explicit Marks(const Book& book) : allhead_(book.headoffsets()) {}

  bool consumed(uint32_t i) const { return i + size_t(1) >= allhead_.size() || allhead_[i] == 0; }
  void consume(uint32_t i) {
    if (i < allhead_.size()) allhead_[i] = 0;
  }

 private:
  Table<uint32_t> allhead_;
};

}  // namespace ipf

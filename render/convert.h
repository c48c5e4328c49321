// Range conversion: headings firsthead to lasthead - 1, each as its heading
// line and its text, skipping headings already consumed; optionally the
// sub-headings of the last heading of the range. Mode 2 pages: the number
// of the next heading still to convert is written over a placeholder line
// at the top.
#pragma once

#include <cstdint>

#include "helpfile/state.h"

namespace ipf {

struct Conversion {
  uint32_t mode = 0;
  uint32_t firsthead = 0;
  uint32_t lasthead = 0;  // exclusive
  uint32_t width = 80;
  int style = 1;
  int follow = 0;
  int subheads = 0;
};

// The range as given by arguments 4 and 5, clamped to the book.
void clamprange(Conversion& c, uint32_t headcount);

// Converts and closes both files. Returns 16 in mode 2 and 0 otherwise; a
// failed write leaves st.writefile failed.
int convertrange(State& st, const Conversion& c);

}  // namespace ipf

// The settings of a conversion and of a contents list, decoded once from
// arguments 6 to 10.
#pragma once

#include <cstdint>

namespace ipf {

struct Options {
  uint32_t width = 80;  // line width; a negative argument reads as a huge width
  int margin = 0;       // left margin in blanks, 0 to 198
  int style = 1;        // 0 no blank lines, 1 an empty line after headings and texts, 2 blank lines collapsed
  int follow = 0;       // 1: expand linked headings in place
  int subheads = 0;     // 1: extend the range over the sub-headings of its last heading
};

}  // namespace ipf

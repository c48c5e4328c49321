// Heading entries: level, plus mark, section numbers and title, and the two
// lines in which a heading is written.
//
// An entry is a length byte (counting itself), a flags byte (level in bits
// 0-3, plus mark in bit 7), a section count n, and then the section numbers
// and the title. The last byte of value 31 or less among bytes 1 to length-1
// ends the section numbers (the 2n bytes ending there, 16-bit little-endian)
// and the title runs from the byte after it to the end of the entry.
//
// Damaged entries: bytes past the heading block read as 0. With no such
// control byte there are no section numbers and the title starts at byte 3.
// Section numbers that would start before byte 1 are left out: only the
// pairs that fit in bytes 1 to c are used, the last ones listed.
#pragma once

#include <cstdint>

#include "helpfile/state.h"

namespace ipf {

// A heading's section numbers, where they stand in the heading block.
struct Sections {
  uint64_t at = 0;
  uint32_t count = 0;
  uint32_t number(const State& st, uint32_t k) const { return st.heads.le16(at + 2 * uint64_t(k)); }
};

struct Heading {
  uint8_t flags = 0;
  Sections sections;
  uint8_t title[255];
  uint32_t titlesize = 0;

  unsigned level() const { return flags & 0x0F; }
  bool plus() const { return flags & 0x80; }
};

Heading decodeheading(const State& st, uint32_t i);

// Writes heading i's contents line (mode 1) or heading line (any other
// mode) to `out`, marks it consumed and returns its section numbers.
Sections getheading(State& st, OutFile& out, uint32_t i, int mode, int style);
// Hands heading i out for expansion in place: its section numbers, and
// heading i consumed. A title beginning with "Glossary" (any case) is
// refused: the count is 0 and the heading stays unconsumed.
Sections subgetheading(State& st, uint32_t i);
// The level of heading i, consumed or not.
unsigned getdepth(const State& st, uint32_t i);

}  // namespace ipf

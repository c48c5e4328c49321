// The section text decoder: renders the text of one heading's sections.
//
// A section record is 5 bytes not used here, a local word count, a 16-bit
// text length, the encoded text, and the local word list (one 16-bit
// dictionary word number per entry). Text codes:
//   0x00-0xF9  word of that local word list entry, a blank after it when
//              spacing is on and mono off; flush when the line is too long
//   0xFA       paragraph break: flush, then as 0xFD
//   0xFB       nothing
//   0xFC       spacing toggle
//   0xFD       line break: flush, spacing on, then a pending expansion
//   0xFE       one blank, two when spacing is on and mono off
//   0xFF L T   escape of L bytes after the 0xFF (L counts itself and T):
//              (3,0x1A) flush; (3,0x02) indent; (2,0x0B) mono on and flush;
//              (2,0x0C) mono off; (6,0x05) link, when follow is 1
//
// With follow 1, a linked heading is expanded in place at the next line
// break: its text is rendered right there, with a state of its own.
// Expansions nest as deep as the links go; they are kept on an explicit
// stack, not the call stack.
//
// Damaged records: a section number beyond the section table names an
// empty section; a word code beyond the local word list, or a word number
// beyond the dictionary, renders as an empty word; an escape whose bytes
// run past the end of the text ends that section's text; text that the
// file ends inside of ends with the file.
#pragma once

#include <cstdint>

#include "helpfile/heading.h"
#include "helpfile/state.h"

namespace ipf {

void writesection(State& st, Sections sections, int follow, uint32_t width, int style);

}  // namespace ipf

// The line filler: ends one line of converted text and starts the next.
//
// The line loses one trailing blank; if it is still longer than `width` it
// is cut at its last blank at or after column mgin + indent, and the text
// after that blank is carried to the next line (with a blank after it when
// spacing is 1 and mono 0). Style 2 writes a blank line only after a
// non-blank one; every other style never writes blank lines. The line is
// left holding mgin + indent blanks and the carried text. Returns the new
// `printed` state: 1 after a non-blank line, 0 after a blank one.
#pragma once

#include <cstdint>

#include "helpfile/state.h"
#include "render/line.h"

namespace ipf {

int write_it(const State& st, OutFile& out, Line line, int spacing, uint32_t indent, int printed, int mono,
             uint32_t width, int style);

}  // namespace ipf

// The line filler: ends one line of converted text and starts the next.
//
// The line loses one trailing blank; if it is still longer than `width` it
// is cut at its last blank at or after column mgin + indent, and the text
// after that blank is carried to the next line (with a blank after it when
// spacing is 1 and mono 0). Style 2 writes a blank line only after a
// non-blank one; every other style never writes blank lines. The line is
// left holding mgin + indent blanks and the carried text. Returns the new
// `printed` state: 1 after a non-blank line, 0 after a blank one.
//
// A line that grows very long (a huge width and no break) need not be held
// whole: writeahead() writes the part of it that is sure to be written as
// it stands, whatever comes after, and `emitted` tells write_it() how much
// of the line already went out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "helpfile/options.h"
#include "helpfile/outfile.h"
#include "render/line.h"

namespace ipf {

// What the filler needs of the options and the book.
struct Filler {
  Filler(const Options& options, bool anylf)
      : width(options.width), style(options.style), margin(size_t(options.margin)), wordlf(anylf) {}

  uint32_t width;
  int style;
  size_t margin;
  bool wordlf;  // some word holds a LF: lines are written with their LFs as CR LF
};

int write_it(const Filler& filler, OutFile& out, Line line, int spacing, uint32_t indent, int printed,
             int mono, size_t emitted = 0);

// Writes the start of the line ahead of its end, and removes it from the
// line; `emitted` bytes of it went out before. What goes: the bytes before
// its last blank at or after column margin + indent, not counting its last
// byte (the filler cuts there or later, or not at all), or all but its last
// byte when there is no such blank; only once the line holds more than
// blanks and tabs, so that a blank line is never started. Returns the new
// count of bytes emitted.
size_t writeahead(const Filler& filler, OutFile& out, Line line, uint32_t indent, size_t emitted);

}  // namespace ipf

// Heading lines and the heading operations of a conversion: the contents
// line and the heading line in which a heading is written, the hand-out of
// a linked heading for expansion in place, and a heading's level.
#pragma once

#include <cstdint>

#include "helpfile/book.h"
#include "helpfile/marks.h"
#include "helpfile/options.h"
#include "helpfile/outfile.h"

namespace ipf {

// Which of the two lines getheading() writes.
enum class HeadingLine {
  Contents,  // `number/level+    title`, the number right-aligned in six columns
  Text,      // ` title    number/level+`, at the head of a converted heading
};

// Writes heading i's line to `out`, marks it consumed and returns its
// section numbers. Both lines start with margin + 1 blanks; the text line
// is followed by an empty line when the style is not 0.
Sections getheading(const Book& book, Marks& marks, OutFile& out, uint32_t i, HeadingLine line,
                    const Options& options);
// Hands heading i out for expansion in place: its section numbers, and
// heading i consumed. A title beginning with "Glossary" (any case) is
// refused: the count is 0 and the heading stays unconsumed.
Sections subgetheading(const Book& book, Marks& marks, uint32_t i);
// The level of heading i, consumed or not.
unsigned getdepth(const Book& book, uint32_t i);

}  // namespace ipf

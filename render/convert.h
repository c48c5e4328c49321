// Range conversion: headings `first` to `last` - 1, each as its heading
// line and its text, skipping headings already consumed; with sub-headings
// on, then the sub-headings of the last heading of the range.
#pragma once

#include <cstdint>

#include "helpfile/book.h"
#include "helpfile/marks.h"
#include "helpfile/options.h"
#include "helpfile/outfile.h"
#include "helpfile/threads.h"

namespace ipf {

struct Range {
  uint32_t first = 0;
  uint32_t last = 0;  // exclusive
};

// The range as given by arguments 4 and 5, clamped to the book.
Range clamprange(int32_t first, int32_t last, uint32_t headcount);

// Converts the range into `out`. Returns the number of the next heading
// still to convert, for a paged conversion: the first heading from where
// the conversion stopped that is not consumed, or headcount + 1 when none
// is left. A failed output stops the conversion.
uint32_t convertrange(const Book& book, Marks& marks, const Options& options, Range range, OutFile& out,
                      const ThreadStarter& start = startthread);

}  // namespace ipf

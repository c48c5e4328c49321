#include "render/convert.h"

#include <algorithm>

#include "helpfile/heading.h"
#include "helpfile/threads.h"
#include "os/os.h"
#include "render/chunks.h"
#include "render/decoder.h"

namespace ipf {

namespace {

// Headings per chunk when the conversion runs in chunks: about a sixteenth
// of them, within these bounds.
constexpr size_t kMinChunk = 8;
constexpr size_t kMaxChunk = 512;

// Where the walk over the sub-headings of the range's last heading ends:
// at the first heading after the range that is not deeper than that one.
uint32_t walkend(const Book& book, const Options& options, Range range) {
  uint32_t i = range.last;
  if (options.subheads != 1 || range.last < 1 || range.last >= book.headcount()) return i;
  unsigned level = getdepth(book, range.last - 1);
  while (i < book.headcount() && getdepth(book, i) > level) ++i;
  return i;
}

// Converts the unconsumed headings from..end - 1 in turn; an expansion in
// place may consume headings further on. Returns where it stopped.
uint32_t convertinturn(const Book& book, Marks& marks, const Options& options, OutFile& out, Decoder& decoder,
                       uint32_t from, uint32_t end) {
  uint32_t i = from;
  for (; i < end && !out.failed(); ++i)
    if (!marks.consumed(i)) decoder.run(getheading(book, marks, out, i, HeadingLine::Text, options));
  return i;
}

}  // namespace

Range clamprange(int32_t first, int32_t last, uint32_t headcount) {
  Range r{uint32_t(first), uint32_t(last)};
  if (r.last > headcount) r.last = headcount;
  if (r.first > r.last) r.first = r.last;
  return r;
}

// Without link following nothing but the heading being converted gets
// consumed, so the headings need not be converted in turn: they are
// converted in chunks on two threads when there are two processors. On
// one processor, or with link following, they are converted in turn,
// straight into the output.
uint32_t convertrange(const Book& book, Marks& marks, const Options& options, Range range, OutFile& out,
                      const ThreadStarter& start) {
  uint32_t end = walkend(book, options, range);
  size_t chunk = std::clamp(size_t(end - range.first) / 16, kMinChunk, kMaxChunk);
  uint32_t i = end;
  if (options.follow != 1 && end - range.first > chunk && os::processors() > 1) {
    convertchunks(book, marks, options, range.first, end, chunk, 2, out, start);
  } else {
    Decoder decoder(book, marks, out, options);
    i = convertinturn(book, marks, options, out, decoder, range.first, range.last);
    if (i >= range.last) i = convertinturn(book, marks, options, out, decoder, range.last, end);
  }
  while (i < book.headcount() && marks.consumed(i)) ++i;
  return i < book.headcount() ? i : book.headcount() + 1;
}

}  // namespace ipf

// Conversion of a run of headings in chunks, side by side. Without link
// following the text of a heading depends on nothing converted before it,
// so chunks of the run are converted on two threads at once, each into
// buffers of its own; the buffers reach the output in chunk order, so the
// bytes are those of a conversion on one thread.
#pragma once

#include <cstdint>

#include "helpfile/book.h"
#include "helpfile/marks.h"
#include "helpfile/options.h"
#include "helpfile/outfile.h"
#include "helpfile/threads.h"

namespace ipf {

// Converts the headings from..end - 1 that are not consumed when their turn
// comes, in order (heading line, then text), with follow not 1. `chunk`
// headings make a chunk; `threads` is 1 or 2. When the second
// thread cannot be started, this one converts every chunk. Running out of
// memory on either thread throws std::bad_alloc here, after both stopped.
void convertchunks(const Book& book, Marks& marks, const Options& options, uint32_t from, uint32_t end,
                   size_t chunk, unsigned threads, OutFile& out, const ThreadStarter& start = startthread);

}  // namespace ipf

#include "render/chunks.h"

#include <algorithm>
#include <new>

#include "helpfile/heading.h"
#include "helpfile/inorder.h"
#include "render/decoder.h"

namespace ipf {

namespace {

// A piece of a chunk's output: a buffer and how many of its bytes are
// the output.
struct Piece {
  Buffer buf;
  size_t size = 0;
};
using Sequence = InOrder<Piece>;

// One thread's share: it takes the next chunk until none is left. Running
// out of memory abandons the conversion instead of ending the process.
void work(const Book& book, Marks& marks, const Options& options, uint32_t from, uint32_t end, size_t chunk,
          Sequence& sequence) {
  try {
    size_t k = 0;
    OutFile out;
    out.relay([&](Buffer& buf, size_t n) {
      Piece piece{std::move(buf), n};
      const bool ok = sequence.pass(k, piece);
      buf = std::move(piece.buf);
      return ok;
    });
    Decoder decoder(book, marks, out, options);
    const size_t count = end - from;
    while ((k = sequence.take()) * chunk < count && sequence.begin(k)) {
      const uint32_t last = uint32_t(from + std::min(count, (k + 1) * chunk));
      for (uint32_t h = uint32_t(from + k * chunk); h < last && !sequence.failed() && !out.failed(); ++h)
        if (!marks.consumed(h)) decoder.run(getheading(book, marks, out, h, HeadingLine::Text, options));
      out.flush();
      sequence.finish(k);
    }
  } catch (const std::bad_alloc&) {
    sequence.abandon();
  }
}

}  // namespace

void convertchunks(const Book& book, Marks& marks, const Options& options, uint32_t from, uint32_t end,
                   size_t chunk, unsigned threads, OutFile& out, const ThreadStarter& start) {
  Sequence sequence([&](size_t, Piece& piece) {
    out.hand(piece.buf, piece.size);
    return !out.failed();
  });
  chunk = std::max<size_t>(chunk, 1);
  // The two converting threads write the output themselves.
  if (threads > 1) out.direct();
  ontwothreads(
      threads, [&] { work(book, marks, options, from, end, chunk, sequence); }, start);
  if (sequence.abandoned()) throw std::bad_alloc();
}

}  // namespace ipf

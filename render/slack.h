// The speed tricks of the exact renderer, in one place: every buffer that
// is read or written past its logical end, how far, and why that is safe.
//
// Words and lines are moved in fixed 16-byte steps instead of exact-length
// copies, so that a run of words costs one move and one length test per
// word (render/decoder.cc) and a line one run of moves (render/filler.cc).
// Each such move may read or write up to a step past the bytes it means;
// the buffers keep that much slack after their end:
//
//   kWordSlack   readable bytes after every dictionary word in the book's
//                word arena (helpfile/book.h); a word is copied in steps
//                of kWordSlack, the last of which may run past it.
//   kWordRoom    free bytes the decoder makes sure of in the line buffer
//                before each word: the longest word, its blank, and the
//                overrun of its last step.
//   kLineSlack   bytes after the line buffer's capacity: lines of up to
//                kFixedLine bytes are copied to the output as kFixedLine
//                bytes whatever their length, and the refill of a line
//                copies kHeldCarry bytes of carried text aside and back.
//   kShortLine   the longest line written by 16-byte steps; the output
//                buffer reserves kShortLine + 2 (the line end) for it.
#pragma once

#include <cstddef>

#include "helpfile/book.h"

namespace ipf {

constexpr size_t kStep = 16;
constexpr size_t kLongestWord = 254;
constexpr size_t kWordRoom = kLongestWord + 2 + kWordSlack;
constexpr size_t kFixedLine = 128;
constexpr size_t kHeldCarry = 32;
constexpr size_t kLineSlack = 128;
constexpr size_t kShortLine = 1024;

static_assert(kWordSlack == kStep,
              "a word is copied in kStep moves that read up to kWordSlack bytes past it");
static_assert(kWordRoom >= kLongestWord + 1 + kStep, "room for the longest word, its blank and the overrun");
static_assert(kLineSlack >= kFixedLine, "lines are moved as kFixedLine bytes from their start");
static_assert(kLineSlack >= kHeldCarry + 1, "the refill reads kHeldCarry bytes after the cut blank");
static_assert(kFixedLine % kStep == 0 && kShortLine % kStep == 0, "lines are moved in whole steps");

}  // namespace ipf

#include "render/filler.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ipf {

namespace {

const char kBlanks[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// True when the first n characters are blanks and tabs. Scanned from the
// end, where a line that holds text usually shows it at once; runs of
// blanks are skipped eight at a time.
bool isblank(const char* s, size_t n) {
  if (n > 0 && s[n - 1] != ' ' && s[n - 1] != '\t') return false;
  static const uint64_t kEight = 0x2020202020202020u;
  for (uint64_t eight; n >= 8; n -= 8) {
    std::memcpy(&eight, s + n - 8, 8);
    if (eight != kEight) break;
  }
  for (; n > 0; --n)
    if (s[n - 1] != ' ' && s[n - 1] != '\t') return false;
  return true;
}

// The position of the last blank among s[from..n), or n when there is
// none. Where SSE2 is at hand, sixteen bytes at a time: the blank a full
// line is cut at is nearly always among its last sixteen, so the search
// takes one step, where steps of eight took one or two as the length of
// the last word fell (3% of a conversion of the big benchmark book).
size_t lastblank(const char* s, size_t from, size_t n) {
  size_t k = n;
#if defined(__SSE2__)
  const __m128i blanks = _mm_set1_epi8(' ');
  for (; k - from >= 16; k -= 16) {
    const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k - 16));
    if (const unsigned flags = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, blanks))))
      return k - 16 + size_t(31 - __builtin_clz(flags));
  }
#endif
  for (; k > from; --k)
    if (s[k - 1] == ' ') return k - 1;
  return n;
}

// Writes a line longer than kShortLine, or any line when a word holds a LF.
// Kept out of line so that writeline() stays small.
[[gnu::noinline]] void writelong(OutFile& out, const char* s, size_t n, bool lf) { out.line(s, n, lf); }

// Writes the n characters of a line and its line end. The line buffer keeps
// readable bytes after every line, so lines of ordinary length are moved in
// fixed 16-byte steps that may run past their end.
void writeline(const Filler& filler, OutFile& out, const char* s, size_t n) {
  if (filler.wordlf || n > kShortLine) return writelong(out, s, n, filler.wordlf);
  char* to = out.reserve(kShortLine + 2);
  for (size_t k = 0; k < kFixedLine; k += kStep) std::memcpy(to + k, s + k, kStep);
  for (size_t k = kFixedLine; k < n; k += kStep) std::memcpy(to + k, s + k, kStep);
  to[n] = '\r';
  to[n + 1] = '\n';
  out.commit(n + 2);
}

// Lays down at least n blanks from s on, in 16-byte steps.
void fillblanks(char* s, size_t n) {
  std::memcpy(s, kBlanks, kStep);
  for (size_t k = kStep; k < n; k += kStep) std::memcpy(s + k, kBlanks, kStep);
}

}  // namespace

int write_it(const Filler& filler, OutFile& out, Line line, int spacing, uint32_t indent, int printed,
             int mono, size_t emitted) {
  const uint32_t width = filler.width;
  char* s = line.data();
  size_t n = line.size();
  if (n > 0 && s[n - 1] == ' ') --n;

  // With a part emitted, the line here starts at or after column lead.
  size_t lead = filler.margin + indent;
  size_t total = emitted + n;
  size_t cut = total > width && total > lead ? lastblank(s, emitted ? 0 : lead, n) : n;  // the cut blank
  bool wrapped = cut < n;
  size_t carried = wrapped ? n - cut - 1 : 0;
  n = cut;

  bool blank = !emitted && isblank(s, n);
  if (filler.style == 2) {
    if (!blank || printed == 1) writeline(filler, out, s, n);
    printed = blank ? 0 : 1;
  } else if (!blank) {
    writeline(filler, out, s, n);
  }

  // Refill: the lead blanks, the carried text and its blank. Carried text
  // of up to 32 characters is held aside while the blanks are laid down in
  // 16-byte steps; the bytes read and written past the line lie in the
  // buffer's slack.
  char held[kHeldCarry];
  std::memcpy(held, s + cut + 1, sizeof held);
  bool longcarry = carried > sizeof held;
  if (longcarry) std::memmove(s + lead, s + cut + 1, carried);
  s = line.rewrite(lead + carried + 1);
  if (longcarry) {
    std::memset(s, ' ', lead);
  } else {
    fillblanks(s, lead);
    std::memcpy(s + lead, held, sizeof held);
  }
  s[lead + carried] = ' ';
  line.setsize(lead + carried + (wrapped && spacing == 1 && mono == 0 ? 1 : 0));
  return printed;
}

size_t writeahead(const Filler& filler, OutFile& out, Line line, uint32_t indent, size_t emitted) {
  char* s = line.data();
  size_t n = line.size();
  size_t from = emitted ? 0 : filler.margin + indent;
  if (n < 2 || from >= n - 1) return emitted;
  size_t ahead = lastblank(s, from, n - 1);
  if (ahead == 0 || (!emitted && isblank(s, ahead))) return emitted;
  out.write(s, ahead);
  std::memmove(s, s + ahead, n - ahead);
  line.resize(n - ahead);
  return emitted + ahead;
}

}  // namespace ipf

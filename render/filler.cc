#include "render/filler.h"

#include <cstring>

namespace ipf {

namespace {

// True when the first n characters are blanks and tabs. Scanned from the
// end, where a line that holds text usually shows it at once; runs of
// blanks are skipped eight at a time.
bool isblank(const char* s, size_t n) {
  static const uint64_t kBlanks = 0x2020202020202020u;
  for (uint64_t eight; n >= 8; n -= 8) {
    std::memcpy(&eight, s + n - 8, 8);
    if (eight != kBlanks) break;
  }
  for (; n > 0; --n)
    if (s[n - 1] != ' ' && s[n - 1] != '\t') return false;
  return true;
}

// Writes the n characters of a line and its line end. The line buffer keeps
// readable bytes after every line, so lines of ordinary length are moved in
// 16-byte steps that may run past their end.
void writeline(State& st, const char* s, size_t n) {
  constexpr size_t kShort = 1024;
  static_assert(LineBuffer::kSlack >= 16, "the moves read up to 15 bytes past a line");
  if (st.wordlf || n > kShort) return st.writefile.line(s, n, st.wordlf);
  char* to = st.writefile.reserve(kShort + 16 + 2);
  for (size_t k = 0; k < n; k += 16) std::memcpy(to + k, s + k, 16);
  to[n] = '\r';
  to[n + 1] = '\n';
  st.writefile.commit(n + 2);
}

}  // namespace

int write_it(State& st, Line line, int spacing, uint32_t indent, int printed, int mono,
             uint32_t width, int style) {
  char* s = line.data();
  size_t n = line.size();
  if (n > 0 && s[n - 1] == ' ') --n;

  size_t lead = size_t(st.mgin) + indent;
  size_t cut = n;  // position of the blank where the line is cut
  if (n > width) {
    for (size_t k = n; k > lead; --k) {
      if (s[k - 1] == ' ') {
        cut = k - 1;
        break;
      }
    }
  }
  bool wrapped = cut < n;
  size_t carried = wrapped ? n - cut - 1 : 0;
  n = cut;

  bool blank = isblank(s, n);
  if (style == 2) {
    if (!blank || printed == 1) writeline(st, s, n);
    printed = blank ? 0 : 1;
  } else if (!blank) {
    writeline(st, s, n);
  }

  if (carried) std::memmove(s + lead, s + cut + 1, carried);
  line.resize(lead + carried);
  if (lead) std::memset(line.data(), ' ', lead);
  if (wrapped && spacing == 1 && mono == 0) line.push(' ');
  return printed;
}

}  // namespace ipf

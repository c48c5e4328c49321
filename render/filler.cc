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
    if (!blank || printed == 1) st.writefile.line(s, n, st.wordlf);
    printed = blank ? 0 : 1;
  } else if (!blank) {
    st.writefile.line(s, n, st.wordlf);
  }

  if (carried) std::memmove(s + lead, s + cut + 1, carried);
  line.resize(lead + carried);
  if (lead) std::memset(line.data(), ' ', lead);
  if (wrapped && spacing == 1 && mono == 0) line.push(' ');
  return printed;
}

}  // namespace ipf

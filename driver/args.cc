/*
 * Decodes the positional arguments into one Command. The mode is settled first, because it decides
 * whether arguments 4 and 5 are a pattern and a hit list or a heading range; a whole-book
 * conversion ignores both. Missing numbers get their defaults here, while present but unreadable
 * ones read as 0.
 */
#include "driver/args.h"

#include <algorithm>

#include "os/os.h"

namespace ipf {

namespace {

constexpr int kMaxMargin = 198;

Mode readmode(uint32_t mode) {
  switch (mode) {
    case 0:
    case 3:
      return Mode::Convert;
    case 1:
      return Mode::Contents;
    case 2:
      return Mode::Paged;
    case 4:
    case 5:
    case 6:
    case 7:
      return Mode::Search;
    default:
      return Mode::ConvertBook;
  }
}

}  // namespace

int32_t readnumber(const char* s) {
  while (*s == ' ' || *s == '\t') ++s;
  bool negative = *s == '-';
  if (*s == '+' || *s == '-') ++s;
  // The negative side reaches one further: -9999999999 stops at 2147483648 and negates to
  // INT32_MIN. Clamping at each digit keeps the 64-bit value from overflowing on long input.
  int64_t limit = negative ? int64_t(INT32_MAX) + 1 : INT32_MAX;
  int64_t value = 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    value = value * 10 + (*s - '0');
    if (value > limit) value = limit;
  }
  return int32_t(negative ? -value : value);
}

Command readcommand(int argc, const char* const* argv) {
  auto has = [&](int n) { return n < argc; };
  auto number = [&](int n, int32_t fallback) { return has(n) ? readnumber(argv[n]) : fallback; };
  Command c;
  c.hasinput = has(1);
  c.hasoutput = has(2);
  if (c.hasinput) c.input = argv[1];
  if (c.hasoutput) c.output = argv[2];
  // -1 becomes 4294967295 and so takes readmode's default, the whole book.
  uint32_t mode = uint32_t(number(3, 0));
  c.mode = readmode(mode);
  if (c.mode == Mode::Search) {
    c.kind.wholeword = mode == 5 || mode == 7;
    c.kind.exactcase = mode == 6 || mode == 7;
    c.haspattern = has(4);
    if (c.haspattern) c.pattern = os::textbytes(argv[4]);
    c.hashitlist = has(5);
    c.hitlist = number(5, 0);
    // A missing argument 5 also leaves hitlist at 0, so hashitlist must separate yes/no from
    // batch.
    c.batch = c.hashitlist && c.hitlist == 0;
  } else if (c.mode != Mode::ConvertBook && has(4)) {
    c.hasrange = true;
    c.first = number(4, 0);
    c.haslast = has(5);
    c.last = number(5, 0);
  }
  c.options.width = uint32_t(number(6, 80));
  c.options.margin = std::clamp(number(7, 0), 0, kMaxMargin);
  c.options.style = number(8, 1);
  c.options.follow = number(9, 0);
  c.options.subheads = number(10, 0);
  return c;
}

}  // namespace ipf

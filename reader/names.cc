/*
 * Turns bytes that may not be UTF-8 into text that is. One loop walks the input, asks for the
 * length of the sequence at each position, replaces what is malformed and hands control characters
 * to a callable. The two public functions differ only in that callable: one copies the control
 * bytes, the other writes them in octal.
 */
#include "reader/names.h"

#include <cstdint>
#include <cstdio>

namespace ipfdoc {

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence at s[0..n), 0 when there
// is none (overlong forms, surrogates and code points past U+10FFFF are
// not well-formed).
size_t sequence(const uint8_t* s, size_t n) {
  uint8_t c = s[0];
  if (c < 0x80) return 1;
  size_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  // Tested before s[1] is read: a sequence cut off by the end of the input counts as malformed.
  if (len == 0 || len > n) return 0;
  uint8_t lo = 0x80, hi = 0xBF;  // the second byte's range
  if (c == 0xE0) lo = 0xA0;
  if (c == 0xED) hi = 0x9F;
  if (c == 0xF0) lo = 0x90;
  if (c == 0xF4) hi = 0x8F;
  if (s[1] < lo || s[1] > hi) return 0;
  for (size_t k = 2; k < len; ++k)
    if (s[k] < 0x80 || s[k] > 0xBF) return 0;
  return len;
}

template <typename Control>
std::string convert(std::string_view bytes, Control control) {
  std::string out;
  out.reserve(bytes.size());
  const uint8_t* s = reinterpret_cast<const uint8_t*>(bytes.data());
  for (size_t k = 0, n = bytes.size(); k < n;) {
    size_t len = sequence(s + k, n - k);
    if (len == 0) {
      out += kReplacement;
      // One byte at a time, so a cut-off E2 82 becomes two U+FFFD.
      ++k;
      continue;
    }
    bool c1 = len == 2 && s[k] == 0xC2 && s[k + 1] < 0xA0;
    if (s[k] < 0x20 || s[k] == 0x7F || c1)
      control(out, s + k, len);
    else
      out.append(bytes.data() + k, len);
    k += len;
  }
  return out;
}

}  // namespace

std::string utf8name(std::string_view bytes) {
  return convert(bytes, [](std::string& out, const uint8_t* s, size_t n) {
    out.append(reinterpret_cast<const char*>(s), n);
  });
}

std::string printable(std::string_view bytes) {
  return convert(bytes, [](std::string& out, const uint8_t* s, size_t n) {
    for (size_t k = 0; k < n; ++k) {
      char esc[8];
      // U+0085, stored as C2 85, comes out as \302\205.
      std::snprintf(esc, sizeof esc, "\\%03o", unsigned(s[k]));
      out += esc;
    }
  });
}

}  // namespace ipfdoc

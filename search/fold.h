// Case folding for searches: a-z become A-Z, every other byte (128 to 255
// included) stays as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ipf {

inline char fold(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

inline void fold(std::string& s) {
  for (char& c : s) c = fold(c);
}

// Copies n bytes to out, folded unless exactcase.
inline void copyfolded(const uint8_t* s, size_t n, bool exactcase, char* out) {
  for (size_t k = 0; k < n; ++k) out[k] = exactcase ? char(s[k]) : fold(char(s[k]));
}

// How a search compares: modes 5 and 7 match whole words, 6 and 7 compare
// case exactly.
struct SearchKind {
  bool wholeword = false;
  bool exactcase = false;
};

}  // namespace ipf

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

// Search modes 5 and 7 match whole words; 6 and 7 compare case exactly.
inline bool wholeword(uint32_t mode) { return mode == 5 || mode == 7; }
inline bool exactcase(uint32_t mode) { return mode == 6 || mode == 7; }

}  // namespace ipf

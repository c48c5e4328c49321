// Case folding of UTF-8 text for searches: ASCII, Latin-1, Greek and
// Cyrillic capitals become small letters. Every folding keeps the byte
// length, so positions in folded text are positions in the original.
#pragma once

#include <string>

namespace ipfdoc {

std::string foldcase(const std::string& utf8);

// ASCII capitals as small letters and every other byte as it is: for file
// names, font names, and text in a book's own code page.
inline char asciilower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
inline std::string asciilower(std::string s) {
  for (char& c : s) c = asciilower(c);
  return s;
}

}  // namespace ipfdoc

// Folding of UTF-8 text for searches: ASCII, Latin-1, Greek and Cyrillic
// capitals become small letters, and what reads alike matches alike.
#pragma once

#include <string>
#include <string_view>

namespace ipfdoc {

// The text as a search matches it, on the command line and in the web
// pages alike: Arabic presentation forms (code page 864 shows every
// letter as one) as their base letters, a no-break space as a space, and
// with `cases` capitals as small letters. Lengths change;
// sourceoffset() finds a place of the folded text in the original.
std::string searchfold(std::string_view utf8, bool cases);
// Where in `utf8` the character starts whose folding starts at byte
// `folded` of searchfold(utf8, cases) (or, inside one, the next one).
size_t sourceoffset(std::string_view utf8, size_t folded, bool cases);
// The base letters of U+FE70 to U+FEFC as a JavaScript array, for the
// web search's folding.
std::string arabicbases_js();

// ASCII capitals as small letters and every other byte as it is: for file
// names, font names, and text in a book's own code page.
inline char asciilower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
inline std::string asciilower(std::string s) {
  for (char& c : s) c = asciilower(c);
  return s;
}

}  // namespace ipfdoc

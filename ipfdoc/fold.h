// Case folding of UTF-8 text for searches: ASCII, Latin-1, Greek and
// Cyrillic capitals become small letters. Every folding keeps the byte
// length, so positions in folded text are positions in the original.
#pragma once

#include <string>

namespace ipfdoc {

std::string foldcase(const std::string& utf8);

}  // namespace ipfdoc

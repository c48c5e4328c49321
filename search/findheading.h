// Title search and the hit listing.
//
// A title matches when the pattern occurs in it (modes 4 and 6); in modes 5
// and 7 its first occurrence must also have a blank or the title's end on
// both sides. Modes 4 and 5 fold case.
//
// Hit line: the heading number counted from 1, right-aligned in six
// columns, four blanks, the title as stored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "helpfile/book.h"
#include "helpfile/outfile.h"
#include "search/fold.h"

namespace ipf {

// 1 when some heading's title matches, else 0. Folds `pattern` in place
// unless the search compares case exactly.
int findheading(const Book& book, std::string& pattern, uint32_t headcount, SearchKind kind);

// Writes to `out` a hit line for every heading whose title matches or,
// failing that, one of whose sections lists one of the found words.
// Returns 0.
int findall(const Book& book, std::string& pattern, uint32_t headcount, uint32_t foundcount,
            const std::vector<uint32_t>& foundwords, SearchKind kind, OutFile& out);

}  // namespace ipf

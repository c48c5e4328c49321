// Dictionary search. A dictionary entry is a length byte (counting itself)
// and the word's bytes; a word is compared as a C string, up to any NUL in
// it. Modes 4 and 6 look for the pattern inside each word, 5 and 7 for a
// word equal to it; 4 and 5 fold case.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "helpfile/bytes.h"
#include "search/fold.h"

namespace ipf {

// With hitlist 0: 1 at the first matching word, else 0. Otherwise stores
// the number of every matching word in foundwords and returns their count.
// Folds `pattern` in place unless the search compares case exactly.
uint32_t findword(std::string& pattern, uint32_t wordcount, std::vector<uint32_t>& foundwords, int hitlist,
                  const Bytes& mmarr, SearchKind kind);

}  // namespace ipf

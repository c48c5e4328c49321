// The search of one help file (modes 4 to 7).
//
// hitlist 0 answers yes or no: 1 when a dictionary word matches or, failing
// that, a title. Any other hitlist writes the hit listing and answers 1
// exactly when a dictionary word matched.
#pragma once

#include <cstdint>
#include <string>

#include "helpfile/book.h"
#include "helpfile/outfile.h"
#include "search/fold.h"

namespace ipf {

int search(const Book& book, std::string pattern, int hitlist, SearchKind kind, OutFile& out);

}  // namespace ipf

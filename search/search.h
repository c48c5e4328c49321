// The search of one help file (modes 4 to 7).
//
// hitlist 0 answers yes or no: 1 when a dictionary word matches or, failing
// that, a title. Any other hitlist writes the hit listing and answers 1
// exactly when a dictionary word matched; hitlist 1 also closes both files.
#pragma once

#include <cstdint>
#include <string>

#include "helpfile/state.h"

namespace ipf {

int search(State& st, std::string& pattern, int hitlist, uint32_t mode);

}  // namespace ipf

// One help file, already open as st.myfile, run in the given mode:
// contents list (1), search (4 to 7) or conversion (every other mode).
#pragma once

#include <cstdint>

#include "driver/args.h"
#include "helpfile/state.h"

namespace ipf {

// Returns 0 (not a help file, contents list or conversion done, nothing
// found), 1 (search text found) or 16 (paged conversion done). `converted`,
// when given, tells whether a conversion ran: a file that is not a help
// file, a contents list and a search leave it false.
int connrt(State& st, const Args& args, uint32_t mode, bool* converted = nullptr);

}  // namespace ipf

// Batch search: the yes/no search over every help file named in a list
// file, one path per line. The last two characters of each line (its CR LF)
// are removed, whatever they are; a line is read up to 1999 characters, and
// a longer one in pieces of that size. Lines shorter than two characters and
// paths that cannot be opened are skipped. The paths whose file matched are
// written in list order; the result is their count.
#pragma once

#include <cstdint>

#include "driver/args.h"
#include "helpfile/bytes.h"
#include "helpfile/state.h"

namespace ipf {

int batchsearch(State& st, const Bytes& list, const Args& args, uint32_t mode);

}  // namespace ipf

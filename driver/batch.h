// Batch search: the yes/no search over every help file named in a list
// file, one path per line. The last two characters of each line (its CR LF)
// are removed, whatever they are; a line is read up to 1999 characters, and
// a longer one in pieces of that size. Lines shorter than two characters,
// paths that cannot be opened and files that are not regular files (a
// FIFO, a device) are skipped, and so is a file that shrank while it was
// searched. The paths whose file matched are written in list order; the
// result is their count.
#pragma once

#include <cstdint>
#include <cstdio>

#include "driver/args.h"
#include "helpfile/outfile.h"

namespace ipf {

int batchsearch(std::FILE* list, OutFile& out, const Command& command);

}  // namespace ipf

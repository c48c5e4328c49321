// One help file run in the command's mode: the contents list, a search or
// a conversion, written to `out`. What happened comes back as facts; the
// caller turns them into the exit status and the completion marker.
#pragma once

#include <cstdint>

#include "driver/args.h"
#include "helpfile/bytes.h"
#include "helpfile/outfile.h"
#include "helpfile/threads.h"

namespace ipf {

struct Outcome {
  bool helpfile = false;   // the signature test passed
  bool found = false;      // a search found the text
  bool converted = false;  // a conversion (any mode but the contents list and the searches) ran
};

// Paged conversions write a placeholder first line and, at the end, the
// number of the next heading still to convert over it.
Outcome connrt(const Bytes& file, OutFile& out, const Command& command,
               const ThreadStarter& start = startthread);

}  // namespace ipf

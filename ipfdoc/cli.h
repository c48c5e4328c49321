// The ipfdoc command line: `ipfdoc COMMAND [OPTIONS] ARGS...`, GNU-style
// options, messages on stderr as "ipfdoc: FILE: what is wrong", output on
// stdout or, with -o, in a file written only after success.
#pragma once

#include <cstdio>

namespace ipfdoc {

// Runs the command line; returns the exit status (0 success, 2 error).
int runcli(int argc, char** argv, std::FILE* out, std::FILE* err);

}  // namespace ipfdoc

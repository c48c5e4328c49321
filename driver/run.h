// The whole program: opens the input and the output, runs the mode, and
// returns the exit status (0 to 255).
#pragma once

namespace ipf {

int run(int argc, const char* const* argv);

extern const char kUsage[];
extern const char kVersion[];

}  // namespace ipf

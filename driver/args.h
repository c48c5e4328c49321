// Positional arguments. Argument n is present when the command line holds
// more than n entries, counting the program's name as argument 0.
#pragma once

#include <cstdint>

namespace ipf {

// Lenient decimal: leading blanks and tabs, one sign, digits up to the
// first other character; no digits read as 0. Values beyond the signed
// 32-bit range saturate at its bounds.
int32_t readnumber(const char* s);

class Args {
 public:
  Args(int argc, const char* const* argv) : argc_(argc), argv_(argv) {}

  int count() const { return argc_; }
  bool has(int n) const { return n < argc_; }
  const char* text(int n) const { return argv_[n]; }
  int32_t number(int n, int32_t fallback) const { return has(n) ? readnumber(argv_[n]) : fallback; }

 private:
  int argc_;
  const char* const* argv_;
};

}  // namespace ipf

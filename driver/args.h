// Positional arguments. Argument n is present when the command line holds
// more than n entries, counting the program's name as argument 0. They are
// decoded once into a Command.
#pragma once

#include <cstdint>
#include <string>

#include "helpfile/options.h"
#include "search/fold.h"

namespace ipf {

// Lenient decimal: leading blanks and tabs, one sign, digits up to the
// first other character; no digits read as 0. Values beyond the signed
// 32-bit range saturate at its bounds.
int32_t readnumber(const char* s);

// The run mode, argument 3, compared as an unsigned number.
enum class Mode {
  Convert,      // 0 and 3: the range of arguments 4 and 5
  ConvertBook,  // 8 and above, negative: the whole book
  Contents,     // 1
  Paged,        // 2
  Search,       // 4 to 7
};

struct Command {
  std::string input;   // argument 1, empty when missing
  std::string output;  // argument 2, empty when missing
  bool hasinput = false;
  bool hasoutput = false;
  Mode mode = Mode::Convert;
  // Conversions: the range, when argument 4 is given.
  bool hasrange = false;
  int32_t first = 0;
  bool haslast = false;
  int32_t last = 0;
  // Searches.
  SearchKind kind;
  bool haspattern = false;
  std::string pattern;
  bool hashitlist = false;
  int hitlist = 0;
  bool batch = false;  // argument 5 given and reading as 0: INPUT lists help files
  Options options;
};

Command readcommand(int argc, const char* const* argv);

}  // namespace ipf

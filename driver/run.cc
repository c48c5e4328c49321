#include "driver/run.h"

#include <cstdio>
#include <cstring>

#include "driver/args.h"
#include "driver/batch.h"
#include "driver/connrt.h"
#include "helpfile/state.h"

namespace ipf {

const char kVersion[] = "ipfconv 1.0\n";

const char kUsage[] =
    "usage: ipfconv INPUT OUTPUT [MODE [FIRST|PATTERN [LAST|HITLIST [WIDTH [MARGIN [STYLE [FOLLOW "
    "[SUBHEADS]]]]]]]]\n"
    "  MODE 0, 3, 8+  convert headings FIRST to LAST-1 to text, then create the marker OUTPUT.&&&\n"
    "  MODE 1         list the contents\n"
    "  MODE 2         paged conversion: the next heading to convert is written on line 1\n"
    "  MODE 4-7       search for PATTERN (5, 7: whole word; 6, 7: exact case);\n"
    "                 no HITLIST: exit 1 if found; HITLIST 0: INPUT lists help files,\n"
    "                 exit status = number found; other HITLIST: list the matching headings\n"
    "  WIDTH 80, MARGIN 0, STYLE 1 (0 compact, 1 blank line after each heading, 2 collapsed\n"
    "  blank lines), FOLLOW 0 (1: expand links in place), SUBHEADS 0 (1: add sub-headings)\n"
    "exit status: 63 input cannot be opened, 2 output cannot be opened or written,\n"
    "  16 paged conversion done, 1 search found, 0 otherwise\n";

namespace {

constexpr int kNoInput = 63;
constexpr int kNoOutput = 2;

bool isbatch(const Args& args, uint32_t mode) {
  return mode >= 4 && mode <= 7 && args.has(5) && args.number(5, 0) == 0;
}

int runfiles(const Args& args) {
  State st;
  uint32_t mode = uint32_t(args.number(3, 0));
  bool batch = isbatch(args, mode);
  InFile list;
  if (!args.has(1) || !(batch ? list : st.myfile).open(args.text(1))) return kNoInput;
  if (!args.has(2) || samefile(args.text(1), args.text(2)) || !st.writefile.open(args.text(2)))
    return kNoOutput;
  int result = batch ? batchsearch(st, list.bytes(), args, mode) : connrt(st, args, mode);
  if (!st.writefile.close()) return kNoOutput;
  return result < 0 || result > 255 ? 255 : result;
}

}  // namespace

int run(int argc, const char* const* argv) {
  if (argc <= 1) {
    std::fputs(kUsage, stderr);
    return kNoInput;
  }
  if (argc == 2 && (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help"))) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && !std::strcmp(argv[1], "--version")) {
    std::fputs(kVersion, stdout);
    return 0;
  }
  return runfiles(Args(argc, argv));
}

}  // namespace ipf

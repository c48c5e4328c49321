#include "driver/run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "driver/args.h"
#include "driver/batch.h"
#include "driver/connrt.h"
#include "driver/marker.h"
#include "helpfile/state.h"

namespace ipf {

const char kVersion[] = "ipfconv 1.0\n";

const char kUsage[] =
    "usage: ipfconv INPUT OUTPUT [MODE [FIRST|PATTERN [LAST|HITLIST [WIDTH [MARGIN [STYLE\n"
    "               [FOLLOW [SUBHEADS]]]]]]]]\n"
    "Convert, list or search an OS/2 help or book file. Prints nothing; every output\n"
    "line ends in CR LF.\n"
    "\n"
    "  FIRST, LAST  conversions: headings FIRST to LAST-1, from 0 (default: all)\n"
    "  PATTERN      searches: the search text\n"
    "  HITLIST      searches: absent = yes/no answer, 0 = batch search, 1 = list the\n"
    "               matching headings (any other value lists them as well)\n"
    "  WIDTH 80, MARGIN 0 (0 to 198), STYLE 1 (0 no blank lines, 1 empty line after\n"
    "  headings and texts, 2 blank lines collapsed), FOLLOW 0 (1 expand links in\n"
    "  place), SUBHEADS 0 (1 add the sub-headings of the last heading)\n"
    "\n"
    "modes:\n"
    "  0, 3     convert FIRST to LAST-1, then create the marker\n"
    "  1        contents list\n"
    "  2        paged conversion: line 1 holds the next heading to convert\n"
    "  4 to 7   search: 4 folded, 5 folded whole word, 6 exact, 7 exact whole word\n"
    "  8+, <0   convert the whole book, then create the marker\n"
    "  batch    mode 4 to 7 with HITLIST 0: INPUT lists help files, one per line\n"
    "           ending in CR LF; OUTPUT gets the paths of those that match\n"
    "\n"
    "exit status: 63 input cannot be opened; 2 output cannot be opened or written,\n"
    "  or is the input; 0 done (also: not a help file, nothing found); 1 found;\n"
    "  16 paged conversion done; batch: number of matching files (at most 255)\n"
    "\n"
    "files: OUTPUT; after a conversion other than mode 2, the empty marker OUTPUT\n"
    "  with its last four characters replaced by .&&& (OUT.TXT gives OUT.&&&)\n"
    "\n"
    "examples:\n"
    "  ipfconv book.inf book.txt                    convert the whole book\n"
    "  ipfconv book.inf toc.txt 1                   contents list\n"
    "  ipfconv book.inf part.txt 2 100 200 72 2 2 1 paged slice, links expanded\n"
    "  ipfconv book.inf hits.txt 5 printer 1        headings holding the word\n"
    "  ipfconv books.lst found.txt 4 printer 0      batch search of a list\n";

namespace {

constexpr int kNoInput = 63;
constexpr int kNoOutput = 2;

bool isbatch(const Args& args, uint32_t mode) {
  return mode >= 4 && mode <= 7 && args.has(5) && args.number(5, 0) == 0;
}

// Every mode but the contents list, the paged conversion and the searches
// ends in the completion marker.
bool hasmarker(uint32_t mode) { return mode != 1 && mode != 2 && !(mode >= 4 && mode <= 7); }

struct CloseFile {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using ListFile = std::unique_ptr<std::FILE, CloseFile>;

// The list of a batch search, read line by line; not a folder.
ListFile openlist(const char* path) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info;
  std::FILE* f = fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode) ? fdopen(fd, "rb") : nullptr;
  if (!f) ::close(fd);
  return ListFile(f);
}

int runfiles(const Args& args) {
  State st;
  uint32_t mode = uint32_t(args.number(3, 0));
  bool batch = isbatch(args, mode);
  ListFile list;
  if (!args.has(1) || !(batch ? bool(list = openlist(args.text(1))) : st.myfile.open(args.text(1))))
    return kNoInput;
  if (!args.has(2) || samefile(args.text(1), args.text(2)) || !st.writefile.open(args.text(2)))
    return kNoOutput;
  std::optional<Marker> marker;
  if (hasmarker(mode)) marker.emplace(args.text(1), args.text(2), st.writefile.regular());
  bool converted = false;
  int result = batch ? batchsearch(st, list.get(), args, mode) : connrt(st, args, mode, &converted);
  if (!st.writefile.close()) return kNoOutput;
  // A book that shrank under the run was partly read as zeros.
  if (st.myfile.changed()) return kNoInput;
  if (converted && marker && !marker->create()) return kNoOutput;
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
  // A reader that went away, or a file-size limit, is a failed write like
  // any other, not a reason to die.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    return runfiles(Args(argc, argv));
  } catch (const std::bad_alloc&) {
    // Nothing was created after the failure; the output is incomplete.
    return kNoOutput;
  }
}

}  // namespace ipf

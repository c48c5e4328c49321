/*
 * Answers the help and version requests, then carries out one command and turns its result into
 * the exit status. The input is opened before the output, so a missing input leaves the output
 * path alone. A batch search goes through batchsearch and ends there; everything else goes through
 * connrt, whose Outcome is weighed only after both files are closed. The completion marker comes
 * last, since its presence vouches for the output.
 */
#include "driver/run.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "driver/args.h"
#include "driver/batch.h"
#include "driver/connrt.h"
#include "driver/marker.h"
#include "driver/status.h"
#include "helpfile/infile.h"
#include "helpfile/outfile.h"
#include "os/os.h"
#include "version.h"

namespace ipf {

const char kVersion[] = "ipfconv " IPF_VERSION "\n";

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

// True when both paths name one existing file, however they are spelled.
bool samefile(const std::string& a, const std::string& b) {
  // A path that cannot be examined, such as an output not yet created, compares as different.
  os::Info sa, sb;
  return os::stat(a, sa) && os::stat(b, sb) && sa.samefile(sb);
}

// Every conversion but the paged one ends in the completion marker.
bool hasmarker(Mode mode) { return mode == Mode::Convert || mode == Mode::ConvertBook; }

struct CloseFile {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using ListFile = std::unique_ptr<std::FILE, CloseFile>;

// The list of a batch search, read line by line; not a folder.
ListFile openlist(const char* path) {
  int fd = os::openread(path);
  if (fd < 0) return nullptr;
  os::Info info;
  // The check is made on the open descriptor, so it concerns the very file that will be read.
  // Until streamof takes the descriptor over, it has to be closed by hand.
  if (!os::fstat(fd, info) || info.kind == os::Kind::Folder) {
    os::close(fd);
    return nullptr;
  }
  return ListFile(os::streamof(fd, "rb"));
}

int runfiles(const Command& command) {
  InFile in;
  ListFile list;
  // A batch run opens only the list and leaves `in` unopened; batchsearch opens the books itself.
  if (!command.hasinput ||
      !(command.batch ? bool(list = openlist(command.input.c_str())) : in.open(command.input)))
    return kStatusNoInput;
  OutFile out;
  // The order of the tests matters: the input is ruled out as output before open touches that
  // path.
  if (!command.hasoutput || samefile(command.input, command.output) || !out.open(command.output))
    return kStatusNoOutput;
  if (command.batch) {
    int count = batchsearch(list.get(), out, command);
    if (!out.close()) return kStatusNoOutput;
    // An exit status commonly keeps only its low eight bits, so 256 matches would otherwise read
    // as 0, nothing found.
    return count > kStatusMaxCount ? kStatusMaxCount : count;
  }
  std::optional<Marker> marker;
  // Constructing the Marker removes an earlier run's marker, so it must happen before the
  // conversion starts, and after the output is open, because regular() describes the open file.
  if (hasmarker(command.mode)) marker.emplace(command.input, command.output, out.regular());
  Outcome o = connrt(in.bytes(), out, command);
  in.close();
  // Closing can still report a failed write, so it is checked before a marker is created or
  // success returned.
  if (!out.close()) return kStatusNoOutput;
  // A book that shrank under the run was partly read as zeros.
  if (in.changed()) return kStatusNoInput;
  // For an input that is not a help file, converted stays false: the old marker is gone, no new
  // one appears, and the status is still kStatusDone.
  if (o.converted && marker && !marker->create()) return kStatusNoOutput;
  if (o.found) return kStatusFound;
  return o.converted && command.mode == Mode::Paged ? kStatusPaged : kStatusDone;
}

}  // namespace

int run(int argc, const char* const* argv) {
  if (argc <= 1) {
    std::fputs(kUsage, stderr);
    return kStatusNoInput;
  }
  // These words count as options only when they stand alone; with an output after it, "-h" is an
  // input path.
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
  os::survivebrokenpipe();
  os::survivesizelimit();
  // Unwinding out of runfiles destroys its local objects, the list stream among them, before the
  // handler returns a status.
  try {
    return runfiles(readcommand(argc, argv));
  } catch (const std::bad_alloc&) {
    // Nothing was created after the failure; the output is incomplete.
    return kStatusNoOutput;
  }
}

}  // namespace ipf

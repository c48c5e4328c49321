/*
 * Turns a command line into one call of a command, and its result into an exit status. runcli()
 * picks the usage text by the command's name, collects the options in a Settings, checks that they
 * suit the command and then takes one of two ways. html, epub and images write files of their own
 * and finish early; the others fill a string that emit() writes to `out` or to the file of -o.
 * Messages gather during the run and are printed to `err` after the output, and a failed write
 * overrides the command's own status.
 */
#include "ipfdoc/cli.h"

#include <getopt.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "os/os.h"
#include "reader/bookfiles.h"
#include "reader/commands.h"
#include "reader/names.h"
#include "reader/outputfile.h"
#include "version.h"

namespace ipfdoc {

namespace {

const char kVersion[] = "ipfdoc " IPF_VERSION "\n";

const char kUsage[] =
    "usage: ipfdoc COMMAND [OPTIONS] ARGS...\n"
    "Read OS/2 help and book files (.hlp, .inf) as UTF-8 text.\n"
    "\n"
    "commands:\n"
    "  info [--json] BOOK...   what each book is and holds, and what is wrong with it\n"
    "  toc [--json] BOOK       the contents as an indented tree\n"
    "  index [--json] BOOK     the book's index: its entries and the headings they lead to\n"
    "  text BOOK [SELECTION...]  the text for reading, in the book's own layout\n"
    "  search PATTERN PATH...  a word or a phrase in the text of books and folders\n"
    "  html [-o DIR] BOOK...   the books as static web pages, with their pictures\n"
    "  epub [-o FILE|DIR] BOOK...  each book as an EPUB file for e-readers\n"
    "  images [-o DIR] BOOK    the book's pictures as PNG files\n"
    "\n"
    "options of every command:\n"
    "  -o, --output FILE       write FILE (only when the command succeeds) instead of stdout\n"
    "      --crlf              end lines with CR LF\n"
    "      --codepage N        read the book's text in code page N\n"
    "  -h, --help              this text; `ipfdoc COMMAND --help` for a command's\n"
    "      --version           the version\n"
    "\n"
    "exit status: 0 success, 2 any error (a file missing, unreadable, not a help\n"
    "file, a folder, or damaged: the readable part is still shown)\n";

const char kInfoUsage[] =
    "usage: ipfdoc info [--json] [-o FILE] [--crlf] [--codepage N] BOOK...\n"
    "Kind, title, format version, code page, counts (headings, sections, dictionary\n"
    "words, index entries, pictures), external books, file size and every\n"
    "structural problem with its offset. --json: one object per book per line.\n";

const char kTextUsage[] =
    "usage: ipfdoc text [-w N] [--subheadings] [-t TEXT]... [-k WORDS]... [--links]\n"
    "                   [--color[=WHEN]] [--raw] [-o FILE] [--crlf] [--codepage N]\n"
    "                   BOOK [SELECTION...]\n"
    "The text of the headings chosen, each as a title line with its number and an\n"
    "underline, in the book's layout: list margins, unwrapped lines and examples as\n"
    "stored, centred text centred, links as their text, pictures as placeholders.\n"
    "  SELECTION          a heading number N or a range N-M (from 1); none: the book\n"
    "  -t, --title TEXT   the headings whose title holds TEXT (any case)\n"
    "  -k, --index-entry WORDS  the headings that the index entries holding WORDS\n"
    "                     lead to (any case; see ipfdoc index)\n"
    "  --subheadings      each chosen heading's sub-headings too\n"
    "  -w, --width N      line width (default: the terminal's, 80 when none)\n"
    "  --links            each link's target after its text: [\u219293] (heading 93)\n"
    "  --color[=WHEN]     emphasis and colours in the terminal's codes: auto (the\n"
    "                     default: when stdout is a terminal and NO_COLOR is unset),\n"
    "                     always or never\n"
    "  --raw              the stored bytes of the code page, not UTF-8\n"
    "A heading that an automatic link shows in place in another is introduced by its\n"
    "title; in the whole book it is shown there, and at its own place by its title.\n";

const char kSearchUsage[] =
    "usage: ipfdoc search [-s] [-w] [-l | -c] [--json] [--color[=WHEN]] [-o FILE] [--crlf]\n"
    "                     [--codepage N] PATTERN PATH...\n"
    "The headings whose title or own text holds PATTERN, a word or a phrase (white\n"
    "space in it matches any white space or line break), as BOOK:NUMBER:TITLE: snippet.\n"
    "PATHs are books or folders, searched for .inf and .hlp files.\n"
    "  -s, --case-sensitive  compare case exactly (default: any case)\n"
    "  -w, --word-regexp     whole words only\n"
    "  -l, --files-with-matches  the books that match\n"
    "  -c, --count           the number of matching headings in each book\n"
    "  --color[=WHEN]        the hit highlighted: auto (when stdout is a terminal and\n"
    "                        NO_COLOR is unset), always or never\n"
    "  --json                one object per matching heading per line; with -l one\n"
    "                        per book (book), with -c one per book (book, count)\n"
    "exit status: 0 found, 1 nothing found, 2 an error (even when something was found)\n";

const char kTocUsage[] =
    "usage: ipfdoc toc [--json] [-o FILE] [--crlf] [--codepage N] BOOK\n"
    "The contents as a tree, two blanks per level, each heading with its number\n"
    "(as ipfconv's contents list counts them); hidden entries and footnotes are\n"
    "marked. --json: one object per heading per line.\n";

const char kHtmlUsage[] =
    "usage: ipfdoc html [-o DIR] [--codepage N] BOOK...\n"
    "The books as static web pages in DIR (default: html): DIR/index.html lists\n"
    "them, each book has a folder with its contents, one page per heading, and its\n"
    "pictures; DIR/search.html finds the headings that hold a word.\n";

const char kEpubUsage[] =
    "usage: ipfdoc epub [-o FILE|DIR] [--codepage N] BOOK...\n"
    "Each book as an EPUB 3 file: its pages with their pictures, footnotes as notes,\n"
    "its contents and its index. The file is named after the book (NAME.epub) in\n"
    "the current folder, or in DIR; -o FILE names it for one book.\n";

const char kImagesUsage[] =
    "usage: ipfdoc images [-o DIR] BOOK\n"
    "Every picture the book's text places, as a PNG file in DIR (default: the\n"
    "current folder) named by its offset; one line per picture written: offset,\n"
    "width x height, bits per pixel, file.\n";

const char kIndexUsage[] =
    "usage: ipfdoc index [--json] [-o FILE] [--crlf] [--codepage N] BOOK\n"
    "The book's index, sorted (any case, numbers by value): each entry on a line,\n"
    "then the headings it leads to, four blanks in, with their numbers; an entry of\n"
    "the second level two blanks in, under its entry of the first. --json: one\n"
    "object per entry per line (entry, level, parent, headings).\n";

// What the options gave. json, codepage and colour stand outside the two requests because several
// commands share them; runcli() copies them into `text` or `search` just before the call. A
// codepage of 0 means that none was given, since the option takes 1 to 65535.
struct Settings {
  TextRequest text;
  SearchRequest search;
  bool json = false;
  bool crlf = false;
  int codepage = 0;
  std::string output;
  std::string colour = "auto";
  std::vector<std::string> args;
};

// A search's output must not replace a book it reads: adds the identity
// of every help file that a search of `path` reads (links to books
// elsewhere included) to `inputs`.
void searchedbooks(const std::string& path, std::vector<FileId>& inputs) {
  Messages unused;  // the search itself reports them
  bool failed = false;
  FileId id;
  // A book whose identity cannot be had is left out, and `failed` is not looked at: the list
  // serves only to be compared with the output file.
  for (const std::string& book : bookfiles(path, unused, failed))
    if (regularfileid(book, id)) inputs.push_back(id);
}

// Whether terminal codes go to `to` (null for a file of -o): --color=WHEN
// as grep and ls take it; auto when `to` is a terminal and NO_COLOR is
// unset or empty.
bool colours(const std::string& when, std::FILE* to) {
  // An explicit always or never is decided before the stream or NO_COLOR is looked at, so
  // --color=always puts codes into a file of -o too.
  if (when != "auto") return when == "always";
  const char* no = std::getenv("NO_COLOR");
  return ipf::os::isterminal(to) && (!no || !*no);
}

}  // namespace

// Parsing uses getopt's global variables and may reorder the pointers in argv, so calls must
// follow one another, not overlap, and argv must be writable.
int runcli(int argc, char** argv, std::FILE* out, std::FILE* err) {
  // Returns the error status, so that a caller can print the message and leave in one `return
  // fail(...)`.
  auto fail = [&](const std::string& what) {
    std::fprintf(err, "ipfdoc: %s\n", printable(what).c_str());
    return kTrouble;
  };
  if (argc < 2) {
    std::fputs(kUsage, err);
    return kTrouble;
  }
  // The command must be the first argument: with `ipfdoc --crlf text BOOK`, --crlf is taken for
  // the command and refused.
  std::string command = argv[1];
  if (command == "-h" || command == "--help") {
    std::fputs(kUsage, out);
    return kDone;
  }
  if (command == "--version") {
    std::fputs(kVersion, out);
    return kDone;
  }
  // This choice is also the list of valid commands, since a name without a usage text is refused
  // below. A new command needs a branch in the dispatch further down as well, where whatever
  // matches no other branch runs as text.
  const char* usage = command == "info"     ? kInfoUsage
                      : command == "toc"    ? kTocUsage
                      : command == "index"  ? kIndexUsage
                      : command == "text"   ? kTextUsage
                      : command == "search" ? kSearchUsage
                      : command == "html"   ? kHtmlUsage
                      : command == "epub"   ? kEpubUsage
                      : command == "images" ? kImagesUsage
                                            : nullptr;
  if (!usage) return fail("unknown command '" + command + "' (see ipfdoc --help)");

  Settings s;
  // The codes start at 256, above every character, so that an option with only a long name cannot
  // be mistaken for a short one in the switch.
  enum { kJson = 256, kCrlf, kCodepage, kSubheadings, kRaw, kLinks, kColour };
  // One table serves all commands; the loop below turns away what a command does not take.
  // --word-regexp has the code W because w already belongs to --width. The value of --color is
  // optional and so must be joined with `=`: in `--color never`, the second word is an ordinary
  // argument. The entry of zeros ends the table.
  const option longs[] = {{"json", no_argument, nullptr, kJson},
                          {"crlf", no_argument, nullptr, kCrlf},
                          {"codepage", required_argument, nullptr, kCodepage},
                          {"output", required_argument, nullptr, 'o'},
                          {"width", required_argument, nullptr, 'w'},
                          {"title", required_argument, nullptr, 't'},
                          {"index-entry", required_argument, nullptr, 'k'},
                          {"subheadings", no_argument, nullptr, kSubheadings},
                          {"raw", no_argument, nullptr, kRaw},
                          {"links", no_argument, nullptr, kLinks},
                          {"color", optional_argument, nullptr, kColour},
                          {"colour", optional_argument, nullptr, kColour},
                          {"case-sensitive", no_argument, nullptr, 's'},
                          {"word-regexp", no_argument, nullptr, 'W'},
                          {"files-with-matches", no_argument, nullptr, 'l'},
                          {"count", no_argument, nullptr, 'c'},
                          {"help", no_argument, nullptr, 'h'},
                          {nullptr, 0, nullptr, 0}};
  bool istext = command == "text";
  bool issearch = command == "search";
  // html, epub and images write files of their own: -o names their folder
  // (or epub's file), and what they print goes to stdout.
  bool isfolder = command == "html" || command == "epub" || command == "images";
  // The leading colon makes getopt return ':' for a missing value, apart from the '?' of an
  // unknown option. The letter w takes a value in text (`w:`) but none in search.
  const char* shorts = istext ? ":o:hw:t:k:" : issearch ? ":o:hswlc" : ":o:h";
  optind = 0;  // 0, not 1: getopt starts afresh (the tests run many command lines)
  // getopt prints nothing itself; the messages come from fail(), which writes them to `err`.
  opterr = 0;
  // The command's name takes the place of the program's name, which getopt skips, so parsing
  // starts with the argument after it.
  int subargc = argc - 1;
  char** subargv = argv + 1;
  for (int c; (c = getopt_long(subargc, subargv, shorts, longs, nullptr)) != -1;) {
    if (issearch && c == 'w') c = 'W';
    // From here on, an option that getopt knows but this command does not take becomes '?', and
    // ends in the default branch like one that does not exist. An option added to the table needs
    // a test here, or every command accepts it.
    if (!istext && (c == 'w' || c == 't' || c == 'k' || c == kSubheadings || c == kRaw || c == kLinks))
      c = '?';
    if (!istext && !issearch && c == kColour) c = '?';
    if (!issearch && (c == 's' || c == 'W' || c == 'l' || c == 'c')) c = '?';
    if ((istext || isfolder) && c == kJson) c = '?';
    if (isfolder && c == kCrlf) c = '?';
    switch (c) {
      case kJson:
        s.json = true;
        break;
      case kSubheadings:
        s.text.subheadings = true;
        break;
      case 's':
        s.search.exact = true;
        break;
      case 'W':
        s.search.whole = true;
        break;
      case 'l':
        s.search.list = true;
        break;
      case 'c':
        s.search.count = true;
        break;
      case kRaw:
        s.text.raw = true;
        break;
      case kLinks:
        s.text.links = true;
        break;
      case kColour:
        // A bare --color leaves optarg null and means always, which differs from the default auto
        // when the output is not a terminal.
        s.colour = optarg ? optarg : "always";
        if (s.colour != "auto" && s.colour != "always" && s.colour != "never")
          return fail("bad --color '" + s.colour + "' (auto, always or never)");
        break;
      case 't':
        s.text.titles.push_back(optarg);
        break;
      case 'k':
        s.text.keywords.push_back(optarg);
        break;
      case 'w': {
        char* end = nullptr;
        long n = std::strtol(optarg, &end, 10);
        // `end` stops at the first character that is not part of the number, so "80x" is refused,
        // as is an empty value. A number too large for a long comes back as the largest long and
        // fails the upper limit.
        if (!*optarg || *end || n < 10 || n > 100000)
          return fail(std::string("bad width '") + optarg + "' (10 to 100000)");
        s.text.width = size_t(n);
        break;
      }
      case kCrlf:
        s.crlf = true;
        break;
      case kCodepage: {
        char* end = nullptr;
        long n = std::strtol(optarg, &end, 10);
        // The same test as for the width; 0 must be refused because it stands for no code page
        // given.
        if (!*optarg || *end || n <= 0 || n > 65535)
          return fail(std::string("bad code page '") + optarg + "'");
        s.codepage = int(n);
        break;
      }
      case 'o':
        s.output = optarg;
        break;
      case 'h':
        std::fputs(usage, out);
        return kDone;
      case ':':
        // mingw's getopt says so of a value given to an option that takes
        // none (--raw=1), which glibc's does not know: unknown on both.
        if (!std::strchr(subargv[optind - 1], '='))
          return fail(std::string("option '") + subargv[optind - 1] + "' needs a value");
        [[fallthrough]];
      default:
        return fail(std::string("unknown option '") + subargv[optind - 1] + "' (see ipfdoc " + command +
                    " --help)");
    }
  }
  // By now getopt has moved the options ahead of the other arguments, so `text BOOK -w 60 3`
  // leaves BOOK and 3 here, in their order.
  for (int k = optind; k < subargc; ++k) s.args.push_back(subargv[k]);
  // toc, index and images take exactly one book, and search needs a pattern and at least one path.
  // The others need one argument or more; for text, those after the book are selections.
  if (s.args.empty() ||
      ((command == "toc" || command == "index" || command == "images") && s.args.size() != 1) ||
      (issearch && s.args.size() < 2)) {
    std::fputs(usage, err);
    return kTrouble;
  }
  if (issearch && s.search.list && s.search.count) return fail("-l and -c cannot be given together");
  // Tested after the loop, as the options may come in any order. Colour left at auto is no
  // conflict: with --raw it is simply turned off below.
  if (istext && s.text.raw && (s.text.links || s.colour == "always"))
    return fail("--raw keeps the book's stored bytes: --links and --color=always add to them");
  auto report = [&](const Messages& messages) {
    for (const std::string& m : messages.lines) std::fprintf(err, "ipfdoc: %s\n", printable(m).c_str());
  };
  if (isfolder) {
    // `folder` goes to html and images. epub gets the value of -o itself, which is empty when none
    // was given, since it may name a file as well as a folder.
    std::string folder = !s.output.empty() ? s.output : command == "html" ? "html" : ".";
    std::string text;
    Messages messages;
    // Starts as an error, so that running out of memory, which skips the assignment, is not
    // reported as success.
    int status = kTrouble;
    try {
      status = command == "html"   ? html(s.args, folder, s.codepage, messages)
               : command == "epub" ? epub(s.args, s.output, s.codepage, messages)
                                   : images(s.args[0], folder, text, messages);
    } catch (const std::bad_alloc&) {
      messages.lines.push_back(say::kOutOfMemory);
    }
    // Only images puts anything into `text`. For html and epub the write is of 0 bytes and
    // succeeds, which leaves the flush to decide.
    bool writeok = std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
    report(messages);
    return writeok ? status : fail("cannot write the output");
  }

  // The output goes to stdout or, with -o, to FILE, which takes the
  // output only when the command succeeds. It never replaces a book that
  // the command reads.
  Output output;
  std::FILE* target = out;
  if (!s.output.empty()) {
    std::vector<FileId> inputs;
    // Just the arguments that name books count: a search's first is its pattern, and those after
    // text's first are selections.
    for (size_t k = issearch ? 1 : 0; k < (command == "text" ? 1 : s.args.size()); ++k) {
      FileId id;
      if (issearch)
        searchedbooks(s.args[k], inputs);
      else if (regularfileid(s.args[k], id))
        inputs.push_back(id);
    }
    std::string error;
    // Opened before the command runs, so that a bad output name is reported before any book is
    // worked through.
    if (!output.open(s.output, inputs, error)) return fail(s.output + ": " + error);
    target = output.stream();
  }
  // The stored bytes of a code page may be taken for control codes by a
  // terminal (0x1B, or 0x9B on a terminal of eight bits).
  if (istext && s.text.raw && ipf::os::isterminal(target))
    return fail(
        "--raw writes the book's stored bytes, which a terminal may take for control codes: "
        "give -o FILE or a pipe");
  bool writeok = true;
  std::string writeerror;  // the system's reason of the first failed write
  // Writes a chunk and empties it, so the caller can go on filling the same string and nothing is
  // written twice. The text command calls it through `flush` while it runs; the final call below
  // writes what is left, or the whole output of the other commands.
  auto emit = [&](std::string& chunk) {
    if (s.crlf) {
      std::string crlf;
      // Room for one line end in 32 bytes: a chunk of 3200 bytes reserves 3300. With shorter lines
      // the string grows as it needs to.
      crlf.reserve(chunk.size() + chunk.size() / 32);
      for (char c : chunk) {
        if (c == '\n') crlf += '\r';
        crlf += c;
      }
      chunk.swap(crlf);
    }
    // After one failed write, later chunks are dropped but still emptied, and the first reason is
    // kept. errno is read at once, before another call can change it.
    if (writeok && std::fwrite(chunk.data(), 1, chunk.size(), target) != chunk.size()) {
      writeok = false;
      writeerror = std::strerror(errno);
    }
    chunk.clear();
  };

  std::string text;
  Messages messages;
  int status = kDone;
  try {
    if (command == "info") {
      status = info(s.args, s.json, s.codepage, text, messages);
    } else if (command == "toc") {
      status = toc(s.args[0], s.json, s.codepage, text, messages);
    } else if (command == "index") {
      status = index(s.args[0], s.json, s.codepage, text, messages);
    } else if (issearch) {
      s.search.pattern = s.args[0];
      s.search.json = s.json;
      s.search.codepage = s.codepage;
      // JSON output never holds terminal codes, even with --color=always.
      s.search.colour = !s.json && colours(s.colour, s.output.empty() ? out : nullptr);
      status = search(std::vector<std::string>(s.args.begin() + 1, s.args.end()), s.search, text, messages);
    } else {
      s.text.codepage = s.codepage;
      s.text.colour = !s.text.raw && colours(s.colour, s.output.empty() ? out : nullptr);
      s.text.selections.assign(s.args.begin() + 1, s.args.end());
      // emit holds references to the locals here, so a write that fails in the middle of the text
      // sets the same `writeok` that is tested at the end.
      s.text.flush = emit;
      // Qualified because the local string `text` hides the function of that name.
      status = ipfdoc::text(s.args[0], s.text, text, messages);
    }
    emit(text);
  } catch (const std::bad_alloc&) {
    // What was written stays incomplete; with -o nothing is left.
    std::string().swap(text);
    // The swap above gives the memory of the output back first, which clear() would not do, so
    // that there is room for this message.
    messages.lines.push_back(say::kOutOfMemory);
    status = kTrouble;
  }
  report(messages);
  if (s.output.empty()) {
    // Bytes may still wait in the stream's buffer, and a full disk may show only when they are
    // flushed; without this the command could report success for lost output.
    if (writeok && std::fflush(out) != 0) {
      writeok = false;
      writeerror = std::strerror(errno);
    }
    return writeok ? status : fail("cannot write the output: " + writeerror);
  }
  // A search that found nothing (1) still leaves its empty output.
  if (status == kTrouble || !writeok) {
    // The file is given up also when the command wrote everything but ended in an error, such as a
    // damaged book.
    output.abandon();
    // When only the command failed, its messages are already printed and the status is enough; a
    // failed write still has to be named.
    return status == kTrouble && writeok ? kTrouble : fail(s.output + ": " + writeerror);
  }
  std::string error;
  // The file takes the output only at this step, which can itself fail and then turns a successful
  // command into an error.
  if (!output.commit(error)) return fail(s.output + ": " + error);
  return status;
}

}  // namespace ipfdoc

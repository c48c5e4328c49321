// libFuzzer target: one whole run of a help file held in memory, the
// survey that `ipfdoc info` makes of it, the text and HTML layouts of its
// headings, the word-list filter of `ipfdoc search` and the decoding of
// the pictures it places.
//
// Then, for a book small enough, one of ipfdoc's commands end to end
// (text, toc, index, info, search, html, epub, images), the book written
// to a file of a scratch folder and the output to /dev/null.
//
// Input: 12 option bytes, a search pattern, then the help file.
//   0      mode: 0, 1, 2, 3, 4, 5, 6, 7, 9 or -1
//   1-2    argument 4 (first heading), 16-bit
//   3-4    argument 5 (end of range, or hitlist), 16-bit signed
//   5      bit 0: argument 4 given; bit 1: argument 5 given
//   6      width, 7 margin, 8 style, 9 follow, 10 subheads
//   11     pattern length (0-7); the pattern follows
//
// A small book can ask for an enormous amount of work by listing the same
// large section under every heading. Such inputs are slow, not wrong, and
// are skipped: the bytes of section records that the headings list, and
// of all section records (which the survey and the picture walk read), are
// summed first, and an input over kWorkCap is not run.
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/args.h"
#include "driver/connrt.h"
#include "helpfile/book.h"
#include "helpfile/outfile.h"
#include "ipfdoc/cli.h"
#include "reader/codepage.h"
#include "reader/fold.h"
#include "reader/fulltext/candidates.h"
#include "reader/fulltext/indexwords.h"
#include "reader/html/htmllayout.h"
#include "reader/picture.h"
#include "reader/survey.h"
#include "reader/text/layout.h"

namespace {

constexpr size_t kOptions = 12;
constexpr uint64_t kOutputCap = 1 << 16;
constexpr uint64_t kWorkCap = 512 << 10;
constexpr uint64_t kLayoutCap = 64 << 10;
constexpr size_t kPictureCap = 8;
constexpr uint64_t kPixelCap = 1 << 16;
const int kModes[] = {0, 1, 2, 3, 4, 5, 6, 7, 9, -1};

// The bytes of the section records that all headings list, in the file,
// and of every section record.
uint64_t work(const ipf::Bytes& file) {
  if (!ipf::signature(file)) return 0;
  ipf::Book book = ipf::loadbook(file, ipf::Parts::Headings);
  uint64_t total = 0;
  // The survey and the picture walk read every section record once.
  for (uint32_t n = 0; n < book.sectcount(); ++n) total += book.section(n).textsize;
  for (uint32_t i = 0; i < book.headcount(); ++i) {
    ipf::Sections s = book.heading(i).sections;
    for (uint32_t k = 0; k < s.count; ++k) {
      ipf::SectionView v = book.section(s.number(book, k));
      total += v.textsize + 2 * v.listsize;
    }
    total += 1;
  }
  return total;
}

// A folder of this process's own for the books and exports of the
// commands run end to end, removed when the process ends.
struct Scratch {
  Scratch() {
    path = (std::filesystem::temp_directory_path() / "ipfdoc-fuzz-XXXXXX").string();
    if (!mkdtemp(path.data())) std::abort();
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kOptions) return 0;
  int mode = kModes[data[0] % 10];
  size_t patternsize = data[11] % 8;
  if (size < kOptions + patternsize) return 0;
  std::string pattern(reinterpret_cast<const char*>(data + kOptions), patternsize);
  for (char& c : pattern)
    if (!c) c = 'a';

  std::string arg4 = mode >= 4 && mode <= 7 ? pattern : std::to_string(data[1] | data[2] << 8);
  int arg5 = int16_t(data[3] | data[4] << 8);
  if (mode >= 4 && mode <= 7 && arg5 == 0) arg5 = 1;  // 0 would ask for a batch
  std::vector<std::string> args = {"ipfconv",
                                   "",
                                   "",
                                   std::to_string(mode),
                                   arg4,
                                   std::to_string(arg5),
                                   std::to_string(data[6]),
                                   std::to_string(data[7]),
                                   std::to_string(data[8] % 4),
                                   std::to_string(data[9] % 3),
                                   std::to_string(data[10] % 3)};
  if (!(data[5] & 2)) {
    args.resize(5);
    if (!(data[5] & 1)) args.resize(4);
  }
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());

  const uint8_t* bytes = data + kOptions + patternsize;
  size_t n = size - kOptions - patternsize;
  ipf::Bytes file(bytes, n, n);
  if (work(file) > kWorkCap) return 0;
  ipf::OutFile out;
  out.discard(kOutputCap);
  ipf::connrt(file, out, ipf::readcommand(int(argv.size()), argv.data()));
  out.close();
  // What `ipfdoc info` reads of the book (tables, sections and pictures),
  // and the layout of `ipfdoc text`.
  if (!ipf::signature(file)) return 0;
  ipf::Book book = ipf::loadbook(file, ipf::Parts::Words);
  ipfdoc::survey(book);
  size_t pictures = 0;
  uint64_t pixels = 0;
  for (uint32_t offset : ipfdoc::placedpictures(book)) {
    if (++pictures > kPictureCap) break;
    ipfdoc::Picture p;
    std::string error;
    ipfdoc::decodepicture(file, uint64_t(book.header().imagebase) + offset, p, error);
    pixels += uint64_t(p.width) * p.height;
  }
  // The layout's text grows with the text codes the headings list: only
  // books that list little are laid out.
  if (work(file) > kLayoutCap) return 0;
  static auto cp850 = ipfdoc::CodePage::open(850);
  static auto cp932 = ipfdoc::CodePage::open(932);
  const ipfdoc::CodePage* page = data[0] % 2 ? cp850.get() : cp932.get();
  ipfdoc::Dictionary dictionary = ipfdoc::convertwords(book, page);
  ipfdoc::Layout layout(book, dictionary, 10 + data[6] % 100);
  std::string text;
  for (uint32_t i = 0; i < book.headcount() && text.size() < kOutputCap; ++i) layout.heading(i, text);
  // The text as the search and the web search's word index read it.
  ipfdoc::Layout unbounded(book, dictionary, ipfdoc::Layout::kUnbounded);
  std::string flat;
  for (uint32_t i = 0; i < book.headcount() && flat.size() < kOutputCap; ++i) unbounded.heading(i, flat);
  ipfdoc::eachkey(ipfdoc::searchfold(flat, true), [](std::string_view) {});
  // The word-list filter of `ipfdoc search`, the pattern as its run.
  ipfdoc::Candidates candidates(book, dictionary, pattern);
  for (uint32_t i = 0; i < book.headcount(); ++i) candidates.any(book.heading(i));
  ipfdoc::HtmlTargets targets;
  targets.heading = [&](uint32_t i) {
    return i < book.headcount() ? "h" + std::to_string(i + 1) + ".html" : "";
  };
  targets.title = [](uint32_t i) { return std::to_string(i); };
  targets.external = [](uint8_t, const std::string& id, std::string&, std::string& name) { name = id; };
  targets.picture = [](uint32_t offset, const std::string&) {
    return "<img src=\"" + std::to_string(offset) + ".png\"/>";
  };
  std::vector<std::string> words;
  for (const ipf::Word& w : book.words()) words.push_back(page->utf8(w.text, w.size));
  ipfdoc::HtmlLayout html(book, words, targets);
  std::string markup;
  for (uint32_t i = 0; i < book.headcount() && markup.size() < kOutputCap; ++i) html.heading(i, markup);

  // A command end to end; those that write pictures only for books of a
  // few small ones, which PNG files take long to make of.
  const int command = data[10] % 6;
  if (command >= 4 && (pictures > kPictureCap || pixels > kPixelCap)) return 0;
  static const Scratch scratchfolder;
  const std::string& scratch = scratchfolder.path;
  const std::string in = scratch + "/b.inf", site = scratch + "/out";
  if (std::FILE* f = std::fopen(in.c_str(), "wb")) {
    std::fwrite(bytes, 1, n, f);
    std::fclose(f);
  }
  const std::string width = std::to_string(10 + data[6] % 100);
  std::vector<std::vector<std::string>> commands = {
      {"text", "-w", width, in},           {"toc", "--json", in},    {"info", in},
      {"search", "-c", pattern + "x", in}, {"html", "-o", site, in}, {"images", "-o", site, in}};
  if (command == 3 && data[9] % 2) commands[3] = {"search", "--json", pattern.empty() ? "a" : pattern, in};
  if (command == 5 && data[9] % 2) commands[5] = {"epub", "-o", site + ".epub", in};
  if (data[9] % 2) {
    commands[0] = {"text", "-w", width, "--links", "--color=always", in};
    commands[1] = {"index", "--json", in};
  }
  std::vector<std::string> line = {"ipfdoc"};
  line.insert(line.end(), commands[size_t(command)].begin(), commands[size_t(command)].end());
  std::vector<char*> cargv;
  for (std::string& a : line) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  static std::FILE* null = std::fopen("/dev/null", "wb");
  ipfdoc::runcli(int(line.size()), cargv.data(), null, null);
  std::error_code ec;
  std::filesystem::remove_all(site, ec);
  std::filesystem::remove(site + ".epub", ec);
  return 0;
}

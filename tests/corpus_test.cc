// Every real help file of the shared corpus, in every mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/run.h"

namespace ipftest {
namespace {

// A missing folder sets ec and gives an end iterator instead of throwing, so the list comes back
// empty and SetUp skips the test.
std::vector<std::string> corpus() {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(IPF_CORPUS, ec)) {
    std::string ext = e.path().extension().string();
    if (e.is_regular_file() && ext != ".md" && ext != ".tsv") files.push_back(e.path().string());
  }
  // Directory order is unspecified; sorting makes each run visit the books in the same order.
  std::sort(files.begin(), files.end());
  return files;
}

// True when the text is a run of lines that each end in CR LF.
bool crlflines(const std::string& s) {
  // Empty text passes, so callers that need output must test the size themselves.
  if (!s.empty() && s.back() != '\n') return false;
  for (size_t at = s.find('\n'); at != std::string::npos; at = s.find('\n', at + 1))
    if (at == 0 || s[at - 1] != '\r') return false;
  return true;
}

// Reads the expected count straight from the header, so that it does not depend on the code under
// test. The two bytes at offset 8 are little-endian: 0x2C 0x01 gives 300. A file too short to
// reach them leaves zeros in h.
size_t headcount(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char h[10] = {};
  in.read(reinterpret_cast<char*>(h), 10);
  return size_t(h[8]) | size_t(h[9]) << 8;
}

// The skip matters because a loop over an empty files_ would pass without checking anything.
class Corpus : public ::testing::Test {
 protected:
  void SetUp() override {
    files_ = corpus();
    if (files_.empty()) GTEST_SKIP() << "no corpus at " << IPF_CORPUS;
  }
  std::vector<std::string> files_;
};

TEST_F(Corpus, ContentsListHasOneLinePerHeading) {
  for (const std::string& f : files_) {
    Sandbox box;
    EXPECT_EQ(box.run({f, box.path("toc.txt"), "1"}), 0) << f;
    std::string toc = box.read("toc.txt");
    EXPECT_TRUE(crlflines(toc)) << f;
    EXPECT_EQ(size_t(std::count(toc.begin(), toc.end(), '\n')), headcount(f)) << f;
  }
}

TEST_F(Corpus, ConvertsInEveryStyle) {
  for (const std::string& f : files_) {
    for (const char* style : {"0", "1", "2"}) {
      Sandbox box;
      // 65535 is the largest count a 16-bit header field can hold, so the range reaches the last
      // heading of any book.
      EXPECT_EQ(box.run({f, box.path("out.txt"), "0", "0", "65535", "80", "0", style, "1"}), 0) << f;
      EXPECT_TRUE(box.exists("out.&&&")) << f;
      std::string text = box.read("out.txt");
      EXPECT_TRUE(crlflines(text)) << f << " style " << style;
      EXPECT_GT(text.size(), 0u) << f;

      // A paged run reports success as 16, not 0. Its output opens with a number padded to eight
      // columns and CR LF, hence the minimum of ten bytes below.
      EXPECT_EQ(box.run({f, box.path("page.txt"), "2", "0", "5", "60", "3", style, "1", "1"}), 16) << f;
      std::string page = box.read("page.txt");
      EXPECT_TRUE(crlflines(page)) << f;
      ASSERT_GE(page.size(), 10u) << f;
      // The leading digits must run right up to the first blank, as in "6       ".
      EXPECT_EQ(page.find_first_not_of("0123456789"), page.find(' ')) << f;
    }
  }
}

TEST_F(Corpus, SearchesInEveryMode) {
  for (const std::string& f : files_) {
    for (const char* mode : {"4", "5", "6", "7"}) {
      Sandbox box;
      // Without the further argument the answer is the status alone and the output stays empty;
      // with it, the hits are listed, at most one line per heading.
      int yes = box.run({f, box.path("yes.txt"), mode, "the"});
      EXPECT_TRUE(yes == 0 || yes == 1) << f;
      EXPECT_EQ(box.read("yes.txt"), "") << f;
      int listed = box.run({f, box.path("hits.txt"), mode, "the", "1"});
      EXPECT_TRUE(listed == 0 || listed == 1) << f;
      std::string hits = box.read("hits.txt");
      EXPECT_TRUE(crlflines(hits)) << f;
      EXPECT_LE(size_t(std::count(hits.begin(), hits.end(), '\n')), headcount(f)) << f;
      // Checked in one direction only: a listing that returns 1 needs the plain run to return 1
      // too.
      if (listed == 1) {
        EXPECT_EQ(yes, 1) << f;
      }
    }
  }
}

TEST_F(Corpus, BatchOverTheWholeCorpus) {
  Sandbox box;
  std::string list;
  for (const std::string& f : files_) list += f + "\r\n";
  // A batch run returns the number of lines it wrote, not a 0 or 1 answer, so status and output
  // must agree.
  int found = box.run({box.write("list.txt", list), box.path("found.txt"), "4", "the", "0"});
  std::string out = box.read("found.txt");
  EXPECT_EQ(size_t(found), size_t(std::count(out.begin(), out.end(), '\n')));
  EXPECT_GT(found, 0);
  EXPECT_TRUE(crlflines(out));
}

// What a reader sees in `ipfdoc text` is found by `ipfdoc search`: glued
// names, punctuation and phrases from examples, in the books that have
// them, each in as many headings as their text shows it.
TEST_F(Corpus, SearchFindsWhatTheTextShows) {
  struct Case {
    const char* book;
    const char* pattern;
    // Kept as text because it is compared with the printed line, which is the path, a colon and
    // the count, such as ":123".
    const char* count;
  } cases[] = {
      {"real/os2tk45__book_cp1.inf", "INCL_DOSFILEMGR", "123"},
      {"real/os2tk45__book_cp1.inf", "#define", "445"},
      {"real/os2tk45__book_cp1.inf", "ulrc = DosOpen(", "1"},
      {"real/"
       "DEV-SAMPLES-BOOK-IBM-Redbooks_Samples__GG24-4201-00_OS2_Configuration_Techniques_inf_GG244201.INF",
       "Klondike;WPProgram", "1"},
      {"real/DEV-SAMPLES-EDM2-Vol2_Issue7__EDMI2-7.INF", "Yes (2)", "1"},
      {"real/DEV-SAMPLES-EDM2-Vol2_Issue7__EDMI2-7.INF", "17. Subclassing", "1"},
      {"real/os2tk45__samples_bidi_arabic_teldir_teldira.hlp", "\u0639\u0644\u0649",
       "11"},  // in base letters
  };
  Sandbox box;
  for (const Case& c : cases) {
    const std::string book = std::string(IPF_CORPUS) + "/" + c.book;
    // A corpus that lacks some of these books still checks the others.
    if (!std::filesystem::exists(book)) continue;
    IpfdocRun r = ipfdoc(box, {"search", "-c", "--", c.pattern, book});
    EXPECT_EQ(r.out, book + ":" + c.count + "\n") << c.pattern;
  }
}

}  // namespace
}  // namespace ipftest

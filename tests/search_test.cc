/*
 * Checks search modes 4 to 7 end to end: a test builds a small book, runs the converter on it in a
 * scratch folder, and compares the exit status and the output file. Modes 4 and 6 match any part
 * of a word or title, 5 and 7 only whole words; 4 and 5 ignore case. Without a hit list argument
 * the status tells whether a word or a title matched, and the output stays empty. With one, the
 * matching headings are listed and the status follows the dictionary words alone.
 */
#include "search/search.h"

#include <gtest/gtest.h>

#include "tests/support/run.h"

namespace ipftest {
namespace {

struct Result {
  int status;
  std::string out;
};

// Each call gets its own Sandbox, so the output of an earlier search cannot be read by mistake. A
// null hitlist leaves the argument out altogether, which is not the same as passing 0.
Result search(const BookBuilder& b, const std::string& mode, const std::string& pattern,
              const char* hitlist = nullptr) {
  Sandbox box;
  std::vector<std::string> args = {mode, pattern};
  if (hitlist) args.push_back(hitlist);
  Result r;
  r.out = box.convert(b, args, &r.status);
  return r;
}

// Headings are numbered from 1 in the order added, and the listing tests rely on that order. Title
// 1 has printer while its section has Printer, so mode 7 finds Printer through the dictionary
// only.
BookBuilder printers() {
  BookBuilder b;
  b.heading(1, "Install the printer", b.text().say("Setup Printer"));
  b.heading(1, "Other topics", b.text().say("printing and more"));
  b.heading(2, "Print, then");
  b.heading(2, "Reprint-done", b.text().say("\xC4ndern"));
  b.heading(2, "Words", b.text().say("PRINT"));
  // A dictionary word that no section uses: it can match, but has no heading to be listed under.
  b.word("unused");
  return b;
}

TEST(Search, YesNoAcrossTheFourModes) {
  BookBuilder b = printers();
  // Only ASCII letters fold: \xC4NDERN matches \xC4ndern, but \xE4ndern does not. An empty pattern
  // is part of any word but equals no word or title of this book, so modes 4 and 6 answer 1 while
  // 5 and 7 answer 0.
  struct Case {
    const char* mode;
    const char* pattern;
    int found;
  } cases[] = {
      {"4", "print", 1},
      {"4", "ETU", 1},
      {"4", "zzz", 0},
      {"5", "print", 1},
      {"5", "setup", 1},
      {"5", "prin", 0},
      {"5", "PRINTER", 1},
      {"6", "print", 1},
      {"6", "Print", 1},
      {"6", "PRINTER", 0},
      {"6", "setup", 0},
      {"7", "PRINT", 1},
      {"7", "print", 0},
      {"7", "Printer", 1},
      {"4", "\xE4ndern", 0},
      {"4", "\xC4NDERN", 1},
      {"4", "the printer", 1},
      {"6", "the printer", 1},
      {"5", "the printer", 1},
      {"7", "Install the", 1},
      {"4", "", 1},
      {"6", "", 1},
      {"5", "", 0},
      {"7", "", 0},
      {"4", "topics", 1},
      {"7", "Words", 1},
  };
  for (const Case& c : cases) {
    Result r = search(b, c.mode, c.pattern);
    EXPECT_EQ(r.status, c.found) << c.mode << " " << c.pattern;
    EXPECT_EQ(r.out, "") << c.mode << " " << c.pattern;
  }
}

TEST(Search, EmptyWordsAndEmptyDictionary) {
  // With an empty word in the dictionary, an empty pattern has something to equal, so the
  // whole-word modes answer 1.
  BookBuilder empties;
  empties.heading(0, "Title");
  empties.word("");
  EXPECT_EQ(search(empties, "5", "").status, 1);
  EXPECT_EQ(search(empties, "7", "").status, 1);

  // Without dictionary words the title decides: itl lies inside Title. Once a hit list is asked
  // for, the same match is listed but the status drops to 0.
  BookBuilder none;
  none.heading(0, "Title");
  EXPECT_EQ(search(none, "4", "itl").status, 1);
  EXPECT_EQ(search(none, "4", "x").status, 0);
  EXPECT_EQ(search(none, "4", "itl", "1").status, 0);
  EXPECT_EQ(search(none, "4", "itl", "1").out, "     1    Title\r\n");
  BookBuilder nothing;
  EXPECT_EQ(search(nothing, "4", "").status, 0);
}

// A whole-word match in a title is bounded by blanks or the ends of the title, so a comma, hyphen
// or full stop beside print prevents it. The title "reprint print" is expected to miss too,
// although its second word equals the pattern.
TEST(Search, WholeWordTitles) {
  struct Case {
    const char* title;
    bool match;
  } cases[] = {
      {"print", true},        {"print job", true}, {"the print", true},      {"a print job", true},
      {"print, then", false}, {"re-print", false}, {"reprint print", false}, {"print.", false},
      {"imprint", false},     {" print", true},
  };
  for (const Case& c : cases) {
    BookBuilder b;
    b.heading(0, c.title);
    EXPECT_EQ(search(b, "5", "PRINT").status, c.match ? 1 : 0) << c.title;
    EXPECT_EQ(search(b, "7", "print").status, c.match ? 1 : 0) << c.title;
    // The substring mode finds print in each title of the table, so a miss above comes from the
    // word boundaries.
    EXPECT_EQ(search(b, "4", "PRINT").status, 1) << c.title;
  }
  BookBuilder empty;
  empty.heading(0, "");
  empty.heading(0, "x");
  EXPECT_EQ(search(empty, "5", "").status, 1);
}

TEST(Search, HitListing) {
  BookBuilder b = printers();
  // Mode 4 "print": words Printer, printing, PRINT match. Heading 3's title
  // matches; headings 1, 2 and 5 through their sections.
  std::string lines =
      "     1    Install the printer\r\n"
      "     2    Other topics\r\n"
      "     3    Print, then\r\n"
      "     4    Reprint-done\r\n"
      "     5    Words\r\n";
  for (const char* hitlist : {"1", "2", "-1", "x1"}) {
    Result r = search(b, "4", "print", hitlist);
    if (std::string(hitlist) == "x1") {
      EXPECT_EQ(r.out, "");  // reads as 0: a batch search of a list file
      continue;
    }
    EXPECT_EQ(r.status, 1) << hitlist;
    EXPECT_EQ(r.out, lines) << hitlist;
  }
  // A title match alone lists the heading and answers 0.
  Result title = search(b, "6", "Reprint", "1");
  EXPECT_EQ(title.status, 0);
  EXPECT_EQ(title.out, "     4    Reprint-done\r\n");
  // A word that no section holds answers 1 and lists nothing.
  Result unused = search(b, "7", "unused", "1");
  EXPECT_EQ(unused.status, 1);
  EXPECT_EQ(unused.out, "");
  // Whole word, folded: PRINT and Printer? Only PRINT equals.
  EXPECT_EQ(search(b, "5", "print", "1").out, "     5    Words\r\n");
}

TEST(Search, HitLineNumberField) {
  BookBuilder b;
  // Index 12344 is heading 12345. The number is right-aligned in six columns, which leaves one
  // blank before five digits; four blanks and the title follow.
  for (int i = 0; i < 12345; ++i) b.heading(0, i == 12344 ? "Needle Here" : "Hay");
  EXPECT_EQ(search(b, "4", "needle", "2").out, " 12345    Needle Here\r\n");
}

TEST(Search, SectionOutsideTheTableIsSkipped) {
  BookBuilder b;
  // Heading A names a section the book does not have; B must still be found after it.
  b.heading(0, "A", {9});
  b.heading(0, "B", b.text().say("word"));
  EXPECT_EQ(search(b, "4", "word", "1").out, "     2    B\r\n");
}

// Sections shared between headings, and listed many times under one, give
// the same answer for every heading that lists them.
TEST(Search, SharedAndRepeatedSections) {
  BookBuilder b;
  uint16_t plain = b.section(b.text().say("nothing here"));
  uint16_t hit = b.section(b.text().say("a needle"));
  b.heading(0, "A", std::vector<uint16_t>(100, plain));
  // B reaches its hit only after two entries for a section already searched under A, so a known
  // miss must not end the walk through the list.
  b.heading(0, "B", {plain, plain, hit});
  b.heading(0, "C", {hit});
  b.heading(0, "D", {plain});
  b.heading(0, "E", {hit, plain});
  EXPECT_EQ(search(b, "4", "needle", "1").out, "     2    B\r\n     3    C\r\n     5    E\r\n");
}

TEST(Search, WithoutPatternFindsNothing) {
  Sandbox box;
  std::string in = box.write("in.inf", printers().bytes());
  EXPECT_EQ(box.run({in, box.path("out.txt"), "4"}), 0);
  EXPECT_EQ(box.read("out.txt"), "");
}

}  // namespace
}  // namespace ipftest

/*
 * Tests the search over a list of books by running the program in a sandbox on small built books.
 * Each test writes its books and a list of their paths, then checks the exit status, which counts
 * the matching books, and the paths written out.
 */
#include "driver/batch.h"

#include <gtest/gtest.h>

#include "tests/support/run.h"

namespace ipftest {
namespace {

BookBuilder withword(const std::string& w) {
  BookBuilder b;
  b.heading(0, "T", b.text().say(w));
  return b;
}

struct Batch {
  int status;
  std::string out;
};

// Runs mode 4, which folds case and looks inside words. Each call writes list.txt anew, so one
// sandbox serves several runs.
Batch batch(const Sandbox& box, const std::string& list, const std::string& pattern = "needle") {
  std::string path = box.write("list.txt", list);
  Batch r;
  r.status = box.run({path, box.path("found.txt"), "4", pattern, "0"});
  r.out = box.read("found.txt");
  return r;
}

TEST(Batch, WritesMatchingPathsInListOrder) {
  Sandbox box;
  std::string a = box.write("a.inf", withword("needle").bytes());
  std::string b = box.write("b.inf", withword("hay").bytes());
  std::string c = box.write("c.hlp", withword("NEEDLES").bytes());
  // "NEEDLES" matches "needle" through folding and as part of a word; "hay" does not, so two paths
  // remain.
  Batch r = batch(box, a + "\r\n" + b + "\r\n" + c + "\r\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, a + "\r\n" + c + "\r\n");

  EXPECT_EQ(batch(box, "").status, 0);
  EXPECT_EQ(batch(box, "").out, "");
}

TEST(Batch, SkipsWhatCannotBeSearched) {
  Sandbox box;
  std::string a = box.write("a.inf", withword("needle").bytes());
  std::string text = box.write("notes.txt", std::string("needle in a text file"));
  // The list mixes empty lines, a path with no file and a text file that holds the pattern but is
  // no book; only the last path counts.
  Batch r = batch(box, "\r\n" + box.path("missing.inf") + "\r\n" + text + "\r\n\n" + a + "\r\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, a + "\r\n");
}

TEST(Batch, LastTwoCharactersAreRemovedWhateverTheyAre) {
  Sandbox box;
  std::string a = box.write("a.inf", withword("needle").bytes());
  // A last line without CR LF, and a line ending in LF alone.
  EXPECT_EQ(batch(box, a + "XY").out, a + "\r\n");
  EXPECT_EQ(batch(box, a + "Z\n").out, a + "\r\n");
  // Here the two characters removed are the LF and the final "f" of the path, so no such file is
  // found.
  EXPECT_EQ(batch(box, a + "\n").status, 0);
  // A single character at the end of the list is skipped.
  EXPECT_EQ(batch(box, a + "\r\nx").status, 1);
}

TEST(Batch, LongLinesAreReadInPiecesOf1999) {
  Sandbox box;
  std::string a = box.write("a.inf", withword("needle").bytes());
  // The 1999 letters fill the first piece exactly, so the path begins the second piece and is read
  // whole.
  Batch r = batch(box, std::string(1999, 'j') + a + "\r\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, a + "\r\n");
}

TEST(Batch, CountIsLimitedTo255) {
  Sandbox box;
  std::string a = box.write("a.inf", withword("needle").bytes());
  std::string list;
  for (int i = 0; i < 300; ++i) list += a + "\r\n";
  Batch r = batch(box, list);
  // The status stops at 255, but all 300 paths are still written.
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, list);
}

TEST(Batch, TitlesCountAndTheFoldedPatternIsReused) {
  Sandbox box;
  BookBuilder titled;
  titled.heading(0, "About the Needle");
  std::string a = box.write("a.inf", titled.bytes());
  std::string b = box.write("b.inf", withword("NeEdLe").bytes());
  // The first book matches by its title alone, the second by a word in mixed case, which the
  // pattern must still match after the first search has folded it.
  EXPECT_EQ(batch(box, a + "\r\n" + b + "\r\n", "needle").status, 2);
}

}  // namespace
}  // namespace ipftest

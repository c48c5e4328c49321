#include "render/parallel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/run.h"

namespace ipftest {
namespace {

// Headings of many kinds of text: filled lines, breaks, paragraphs, blanks,
// unformatted text, indents and a word that holds a LF.
Book mixedbook(int count) {
  Book b;
  for (int i = 0; i < count; ++i) {
    Text t = b.text();
    for (int k = 0; k <= i % 7; ++k)
      t.say("word" + std::to_string(i) + " of heading number " + std::to_string(k));
    if (i % 3 == 0) t.para().say("after a paragraph").blank().blank().say("x");
    if (i % 4 == 1) t.monoon().say("mono").blank().say("text").br().monooff();
    if (i % 5 == 2) t.indent(uint8_t(i % 9)).say("indented words run on past the width of the line").br();
    if (i % 6 == 3) t.say("line\nfeed");
    b.heading(uint8_t(1 + i % 3), "Heading " + std::to_string(i), t);
  }
  return b;
}

// Converts `headings` of the book in parts, as a range conversion without
// link following would, and returns the bytes written.
std::string inparts(const Book& b, const std::vector<uint32_t>& headings, size_t part, unsigned threads,
                    const ipf::Conversion& c, int mgin = 0, const std::string& out = "") {
  Sandbox box;
  ipf::State st;
  loadbook(st, b.bytes());
  st.mgin = mgin;
  EXPECT_TRUE(st.writefile.open(out.empty() ? box.path("out") : out));
  ipf::convertparts(st, c, headings, part, threads);
  EXPECT_EQ(st.writefile.close(), out.empty());
  return out.empty() ? box.read("out") : "";
}

std::vector<uint32_t> upto(uint32_t n) {
  std::vector<uint32_t> all;
  for (uint32_t i = 0; i < n; ++i) all.push_back(i);
  return all;
}

// With follow 1 and no links, the headings are converted one after the
// other straight into the output: the reference for the parts.
TEST(Parallel, PartsReachTheOutputInOrder) {
  Book b = mixedbook(40);
  for (int style : {0, 1, 2}) {
    for (int mgin : {0, 3}) {
      Sandbox box;
      std::string want =
          box.convert(b, {"0", "0", "40", "24", std::to_string(mgin), std::to_string(style), "1"});
      ASSERT_NE(want.find("Heading 39"), std::string::npos);
      ipf::Conversion c;
      c.width = 24;
      c.style = style;
      for (size_t part : {1, 2, 7, 40})
        for (unsigned threads : {1u, 2u})
          EXPECT_EQ(inparts(b, upto(40), part, threads, c, mgin), want)
              << style << " " << part << " " << threads;
    }
  }
}

TEST(Parallel, PartsWaitForTheirTurn) {
  // Large headings of about 2 MB, more than a part holds before it passes
  // its bytes on, between small ones that are done long before them.
  Book b;
  for (int i = 0; i < 6; ++i) {
    Text t = b.text();
    for (int k = 0; k < (i % 2 ? 1 : 10000); ++k) t.say("h" + std::to_string(i) + " abcdefgh");
    uint16_t s = b.section(t);
    b.heading(0, "H" + std::to_string(i), std::vector<uint16_t>(10, s));
  }
  Sandbox box;
  std::string want = box.convert(b, {"0", "0", "6", "80", "0", "1", "1"});
  ASSERT_GT(want.size(), size_t(3) << 20);
  EXPECT_EQ(inparts(b, upto(6), 1, 2, ipf::Conversion()), want);
}

// Codes 0xFA to 0xFE are control codes even in a section whose local word
// list has 255 entries; the headings after it, on the same thread or the
// other, keep their breaks too.
TEST(Parallel, LongLocalWordListsKeepTheControlCodes) {
  Book b;
  Text all = b.text();
  for (int w = 0; w < 255; ++w) all.say("w" + std::to_string(w));
  Section big = all.section();
  ASSERT_EQ(big.words.size(), 255u);
  big.text = {0, 0xFA, 1, 0xFE, 2, 0xFD, 3, 0xFB, 4, 0xFC, 5, 6};
  b.heading(0, "Big", {b.section(big)});
  std::string want = " Big    1/0 \r\n\r\nw0\r\nw1   w2\r\nw3 w4 w5w6\r\n\r\n";
  for (int i = 0; i < 12; ++i) {
    b.heading(0, "H", b.text().say("a").br().say("b").para().say("c").blank().say("d"));
    want += " H    " + std::to_string(i + 2) + "/0 \r\n\r\na\r\nb\r\nc   d\r\n\r\n";
  }
  for (const char* follow : {"0", "1"}) {
    Sandbox box;
    EXPECT_EQ(box.convert(b, {"0", "0", "13", "80", "0", "1", follow}), want) << "follow " << follow;
  }
  for (size_t part : {1, 2, 13})
    for (unsigned threads : {1u, 2u}) EXPECT_EQ(inparts(b, upto(13), part, threads, ipf::Conversion()), want);
}

TEST(Parallel, FailedOutputStopsEveryPart) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  Book b = mixedbook(300);
  inparts(b, upto(300), 3, 2, ipf::Conversion(), 0, "/dev/full");
}

}  // namespace
}  // namespace ipftest

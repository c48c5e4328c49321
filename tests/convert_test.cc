#include "render/convert.h"

#include <gtest/gtest.h>

#include "driver/marker.h"
#include "tests/support/run.h"

namespace ipftest {
namespace {

// A book of headings at the given levels; heading i's text is "t<i>".
BookBuilder levels(const std::vector<uint8_t>& lv) {
  BookBuilder b;
  for (size_t i = 0; i < lv.size(); ++i)
    b.heading(lv[i], "H" + std::to_string(i), b.text().say("t" + std::to_string(i)));
  return b;
}

// The numbers (from 1) of the headings whose lines the output holds.
std::string converted(const std::string& out) {
  std::string got;
  for (size_t at = out.find(" H"); at != std::string::npos; at = out.find("\n H", at + 1)) {
    size_t s = out.find("    ", at) + 4;
    got += out.substr(s, out.find_first_not_of("0123456789", s) - s) + "/";
    at = s;
  }
  return got;
}

// A header of 0x4E bytes, whose later fields read the bytes of the blocks
// after it, converts as the full header does: the text needs none of them.
TEST(Convert, ShortHeaderConvertsAsTheFullOne) {
  BookBuilder b = levels({1, 2, 0, 1});
  Sandbox box;
  const std::string full = box.convert(b, {"0"});
  b.shortheader = true;
  int status = 0;
  EXPECT_EQ(box.convert(b, {"0"}, &status), full);
  EXPECT_EQ(status, 0);
  EXPECT_NE(full.find("t3"), std::string::npos);
}

TEST(Convert, RangeClamping) {
  BookBuilder b = levels({0, 0, 0, 0, 0, 0});
  struct Case {
    std::vector<std::string> args;
    std::string headings;
  } cases[] = {
      {{"0"}, "1/2/3/4/5/6/"},
      {{"0", "2"}, "3/4/5/6/"},
      {{"0", "2", "4"}, "3/4/"},
      {{"0", "5", "3"}, ""},
      {{"0", "1", "99"}, "2/3/4/5/6/"},
      {{"0", "1", "-1"}, "2/3/4/5/6/"},
      {{"0", "-1", "3"}, ""},
      {{"3", "2", "3"}, "3/"},
      {{"9", "2", "3"}, "1/2/3/4/5/6/"},   // mode 8 and above: the whole book
      {{"-1", "2", "3"}, "1/2/3/4/5/6/"},  // so is a negative mode
      {{"x", "2", "3"}, "3/"},             // text reads as mode 0
  };
  for (const Case& c : cases) {
    Sandbox box;
    int status = -1;
    std::string out = box.convert(b, c.args, &status);
    EXPECT_EQ(converted(out), c.headings) << c.args[0] << " " << (c.args.size() > 1 ? c.args[1] : "");
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(box.exists("out.&&&"));
  }
}

TEST(Convert, SubHeadingWalk) {
  BookBuilder b = levels({1, 2, 3, 2, 1, 2});
  struct Case {
    uint32_t first, last;
    int subheads;
    std::string headings;
  } cases[] = {
      {0, 1, 1, "1/2/3/4/"}, {0, 1, 2, "1/"},  // only 1 extends the range
      {1, 2, 1, "2/3/"},     {0, 0, 1, ""},
      {2, 2, 1, "3/"},  // k..k walks from k
      {4, 4, 1, ""},    // heading 4 is not deeper than heading 3
      {4, 5, 1, "5/6/"},     {0, 6, 1, "1/2/3/4/5/6/"},
  };
  for (const Case& c : cases) {
    Sandbox box;
    EXPECT_EQ(
        converted(box.convert(b, convertargs(c.first, c.last, Settings().style(0).subheads(c.subheads)))),
        c.headings)
        << c.first << ".." << c.last;
  }
}

TEST(Convert, PagedContinuationNumber) {
  // Heading 1 links to heading 3, which a paged run over 0..3 has expanded.
  BookBuilder b;
  b.heading(1, "H0", b.text().say("t0"));
  b.heading(1, "H1", b.text().say("t1").link(3).br());
  b.heading(2, "H2", b.text().say("t2"));
  b.heading(2, "H3", b.text().say("t3"));
  b.heading(1, "H4", b.text().say("t4"));
  struct Case {
    std::vector<std::string> args;
    std::string first;
  } cases[] = {
      {{"2", "0", "2"}, "2       "},
      {{"2", "0", "3"}, "3       "},
      {{"2", "0", "3", "80", "0", "1", "1"}, "4       "},       // heading 3 was expanded
      {{"2", "1", "2", "80", "0", "1", "0", "1"}, "4       "},  // the walk converted 2 and 3
      {{"2", "0", "5"}, "6       "},
      {{"2", "0", "0", "80", "0", "1", "0", "1"}, "0       "},
      {{"2", "3", "3"}, "3       "},
      {{"2", "4", "2"}, "2       "},
  };
  for (const Case& c : cases) {
    Sandbox box;
    int status = -1;
    std::string out = box.convert(b, c.args, &status);
    EXPECT_EQ(status, 16);
    EXPECT_EQ(out.substr(0, 10), c.first + "\r\n") << c.args[1] << ".." << c.args[2];
    EXPECT_FALSE(box.exists("out.&&&"));
  }
}

TEST(Convert, PagedBookOf150Headings) {
  BookBuilder b;
  for (int i = 0; i < 150; ++i) b.heading(1, "H" + std::to_string(i), b.text().say("t"));
  Sandbox box;
  std::string out = box.convert(b, {"2", "0", "100"});
  EXPECT_EQ(out.substr(0, 30), "100     \r\n H0    1/1 \r\n\r\nt\r\n\r\n");
  EXPECT_EQ(converted(out).size(), std::string("1/2/3/4/5/6/7/8/9/").size() + 90 * 3 + 4);

  BookBuilder empty;
  EXPECT_EQ(box.convert(empty, {"2"}), "1       \r\n");
}

TEST(Convert, AllConsumedAfterTheRange) {
  BookBuilder b;
  b.heading(1, "H0", b.text().say("a").link(1).br().say("b").link(2).br());
  b.heading(1, "H1", b.text().say("t1"));
  b.heading(1, "H2", b.text().say("t2"));
  Sandbox box;
  EXPECT_EQ(box.convert(b, {"2", "0", "1", "80", "0", "0", "1"}),
            "4       \r\n H0    1/1 \r\na\r\nt1\r\nb\r\nt2\r\n");
}

TEST(Convert, MarkerNames) {
  EXPECT_EQ(ipf::markername("OUT.TXT"), "OUT.&&&");
  EXPECT_EQ(ipf::markername("README"), "RE.&&&");
  EXPECT_EQ(ipf::markername("a/b/c.txt"), "a/b/c.&&&");
  EXPECT_EQ(ipf::markername("abc"), "abc.&&&");
  EXPECT_EQ(ipf::markername("x.&&&"), "x.&&&");
  EXPECT_EQ(ipf::markername(std::string(400, 'p') + ".txt"), std::string(400, 'p') + ".&&&");
}

TEST(Convert, MarkerBesideTheOutput) {
  BookBuilder b = levels({0});
  Sandbox box;
  std::string in = box.write("book.inf", b.bytes());
  EXPECT_EQ(box.run({in, box.path("README")}), 0);
  EXPECT_TRUE(box.exists("RE.&&&"));
  EXPECT_EQ(box.read("RE.&&&"), "");

  // An output named like its marker keeps its text and gets no marker.
  EXPECT_EQ(box.run({in, box.path("x.&&&")}), 0);
  EXPECT_EQ(box.read("x.&&&"), " H0    1/0 \r\n\r\nt0\r\n\r\n");

  // The marker would be the book itself: the book is kept.
  std::string book = box.write("BOOK.&&&", b.bytes());
  EXPECT_EQ(box.run({book, box.path("BOOK.TXT")}), 0);
  EXPECT_EQ(box.read("BOOK.&&&").size(), b.bytes().size());
}

// An entry is at most 255 bytes long, so 125 sections is the most a heading
// with a title can list.
TEST(Convert, HeadingWith125Sections) {
  BookBuilder b;
  std::vector<uint16_t> secs;
  for (int k = 0; k < 125; ++k) secs.push_back(b.section(b.text().say("s" + std::to_string(k)).br()));
  b.heading(0, "T", secs);
  Sandbox box;
  std::string out = box.convert(b, convertargs(0, 1, Settings().style(0)));
  EXPECT_EQ(out.substr(0, 20), " T    1/0 \r\ns0\r\ns1\r\n");
  EXPECT_EQ(out.substr(out.size() - 12), "s123\r\ns124\r\n");
}

}  // namespace
}  // namespace ipftest

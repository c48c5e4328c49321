#include "helpfile/heading.h"

#include <gtest/gtest.h>

#include "helpfile/ictoa.h"
#include "helpfile/marks.h"
#include "tests/support/run.h"

namespace ipftest {
namespace {

// A book of `count` headings, all plain, with heading `at` replaced by `h`.
BookBuilder bookwith(size_t count, size_t at, const HeadingSpec& h) {
  BookBuilder b;
  for (size_t i = 0; i < count; ++i) b.heading(1, "H" + std::to_string(i));
  b.headings[at] = h;
  return b;
}

HeadingSpec entry(uint8_t flags, const std::string& title, std::vector<uint16_t> secs = {}) {
  HeadingSpec h;
  h.flags = flags;
  h.title = title;
  h.sections = std::move(secs);
  return h;
}

// The line that heading `at` gets in the contents list.
std::string contentsline(const BookBuilder& b, size_t at, const std::string& margin = "0") {
  Sandbox box;
  std::string out = box.convert(b, {"1", "0", "0", "80", margin});
  size_t start = 0;
  for (size_t i = 0; i < at; ++i) start = out.find("\r\n", start) + 2;
  return out.substr(start, out.find("\r\n", start) + 2 - start);
}

// The heading line (and the empty line after it in style 1) of heading `at`.
std::string headingline(const BookBuilder& b, size_t at, const std::string& style,
                        const std::string& margin = "0") {
  Sandbox box;
  std::string out = box.convert(b, {"0", std::to_string(at), std::to_string(at + 1), "80", margin, style});
  return out;
}

TEST(Heading, ContentsAndHeadingLineOfTheSetupExample) {
  BookBuilder b = bookwith(12, 11, entry(0x02, "Setup"));
  EXPECT_EQ(contentsline(b, 11), "     12/2     Setup\r\n");
  EXPECT_EQ(headingline(b, 11, "1"),
            " Setup    12/2 \r\n\r\n\r\n");  // style 1 ends the text with an empty line
  EXPECT_EQ(headingline(b, 11, "0"), " Setup    12/2 \r\n");
}

TEST(Heading, FlagsGiveLevelCharacterAndPlusMark) {
  struct Case {
    uint8_t flags;
    std::string shown;
  } cases[] = {{0x83, "/3+"}, {0x0C, "/< "}, {0x0F, "/? "}, {0x00, "/0 "}, {0x70, "/0 "}};
  for (const Case& c : cases) {
    BookBuilder b = bookwith(1, 0, entry(c.flags, "T"));
    EXPECT_EQ(contentsline(b, 0), "      1" + c.shown + "    T\r\n") << int(c.flags);
    EXPECT_EQ(headingline(b, 0, "0"), " T    1" + c.shown + "\r\n") << int(c.flags);
  }
}

TEST(Heading, NumberFieldAndMargin) {
  BookBuilder b;
  for (int i = 0; i < 65535; ++i) b.heading(0, "");
  b.headings[0].title = "First";
  b.headings[65534].title = "Last";
  Sandbox box;
  std::string out = box.convert(b, {"1"});
  EXPECT_EQ(out.substr(0, 22), "      1/0     First\r\n ");
  EXPECT_EQ(out.substr(out.size() - 20), "  65535/0     Last\r\n");

  BookBuilder one = bookwith(1, 0, entry(0x01, "M"));
  EXPECT_EQ(contentsline(one, 0, "3"), "         1/1     M\r\n");
  EXPECT_EQ(headingline(one, 0, "0", "3"), "    M    1/1 \r\n");
}

TEST(Heading, MarginsOutsideTheRangeAreClamped) {
  BookBuilder one = bookwith(1, 0, entry(0x01, "M"));
  EXPECT_EQ(contentsline(one, 0, "-5"), contentsline(one, 0, "0"));
  EXPECT_EQ(contentsline(one, 0, "500"), std::string(199 + 5, ' ') + "1/1     M\r\n");
}

TEST(Heading, TitleAndSectionNumbersFollowTheLastControlByte) {
  // An empty title: the entry ends with a control byte.
  BookBuilder empty = bookwith(1, 0, entry(0x01, "", {0x0102}));
  EXPECT_EQ(contentsline(empty, 0), "      1/1     \r\n");
  EXPECT_EQ(headingline(empty, 0, "0"), "     1/1 \r\n");

  // A tab in the title: the title starts after it.
  BookBuilder tab = bookwith(1, 0, entry(0x01, "Tab\tbed"));
  EXPECT_EQ(contentsline(tab, 0), "      1/1     bed\r\n");

  // Section count 0: the count byte itself is the last control byte.
  BookBuilder none = bookwith(1, 0, entry(0x01, "None"));
  EXPECT_EQ(contentsline(none, 0), "      1/1     None\r\n");
}

std::string title(const ipf::HeadingEntry& h) {
  return std::string(reinterpret_cast<const char*>(h.title), h.titlesize);
}

TEST(Heading, DecodesSectionNumbers) {
  BookBuilder b = bookwith(3, 0, entry(0x01, "A", {7, 0x1234}));
  b.headings[1].extra = {0x20, 0x41, 0x05, 0x00};  // extended bytes before the numbers
  b.headings[1].sections = {3, 4};
  b.headings[2] = entry(0x01, "Big", {5, 0x2000});
  Loaded l(b);
  const ipf::Book& book = l.book;

  ipf::HeadingEntry a = book.heading(0);
  ASSERT_EQ(a.sections.count, 2u);
  EXPECT_EQ(a.sections.number(book, 0), 7u);
  EXPECT_EQ(a.sections.number(book, 1), 0x1234u);

  ipf::HeadingEntry ext = book.heading(1);
  ASSERT_EQ(ext.sections.count, 2u);
  EXPECT_EQ(ext.sections.number(book, 0), 3u);
  EXPECT_EQ(ext.sections.number(book, 1), 4u);

  // 0x2000 ends in 0x20, no control byte: the numbers end at the low byte
  // 0x00 before it, and the title takes in the 0x20.
  ipf::HeadingEntry big = book.heading(2);
  EXPECT_EQ(title(big), " Big");
  ASSERT_EQ(big.sections.count, 2u);
  EXPECT_EQ(big.sections.number(book, 0), 0x0502u);
  EXPECT_EQ(big.sections.number(book, 1), 0u);
}

TEST(Heading, DamagedEntriesStayInsideTheBlock) {
  struct Case {
    ByteString raw;
    std::string title;
    uint32_t count;
  } cases[] = {
      {{7, 0x41, 0x42, 'a', 'b', 'c', 'd'}, "abcd", 0},  // no control byte
      {{0, 0x01, 0x00}, "", 0},                          // length 0
      {{2, 0x01, 0x00}, "", 0},                          // length below 3
      {{6, 0x01, 0x05, 0x02, 'x', 'y'}, "xy", 1},        // numbers before byte 1
  };
  for (const Case& c : cases) {
    BookBuilder b;
    b.heading(0, "x");
    b.headings[0].raw = c.raw;
    Loaded l(b);
    ipf::HeadingEntry h = l.book.heading(0);
    EXPECT_EQ(title(h), c.title);
    EXPECT_EQ(h.sections.count, c.count);
  }
  // An entry that runs past the end of the block: the bytes past it read
  // as 0, so the title ends there.
  BookBuilder b;
  b.heading(0, "x");
  b.headings[0].raw = {40, 0x01, 0x00, 'e', 'n', 'd'};
  Loaded l(b);
  EXPECT_EQ(title(l.book.heading(0)), "");
}

TEST(Heading, GlossaryRefusal) {
  struct Case {
    std::string title;
    bool refused;
  } cases[] = {{"Glossary", true},          {"GLOSSARY", true},     {"glossary", true},
               {"Glossary of terms", true}, {"Glossar", false},     {" Glossary", false},
               {"Glossar-", false},         {"Gl\xd6ssary", false}, {"", false}};
  for (const Case& c : cases) {
    BookBuilder b;
    b.heading(0, c.title, {0});
    b.section(b.text().say("x"));
    Loaded l(b);
    ipf::Marks marks(l.book);
    ipf::Sections s = ipf::subgetheading(l.book, marks, 0);
    EXPECT_EQ(s.count, c.refused ? 0u : 1u) << c.title;
    EXPECT_EQ(marks.consumed(0), !c.refused) << c.title;
  }
}

TEST(Heading, GetdepthAnswersForConsumedHeadings) {
  BookBuilder b;
  b.heading(5, "A");
  b.heading(0x0E, "B");
  Loaded l(b);
  ipf::Marks marks(l.book);
  ipf::OutFile out;
  out.discard(1000);
  ipf::getheading(l.book, marks, out, 1, ipf::HeadingLine::Text, ipf::Options());
  EXPECT_TRUE(marks.consumed(1));
  EXPECT_EQ(ipf::getdepth(l.book, 1), 14u);
  EXPECT_EQ(ipf::getdepth(l.book, 0), 5u);
}

TEST(Heading, Ictoa) {
  char buf[11];
  EXPECT_EQ(ipf::ictoa(0, buf), 1u);
  EXPECT_STREQ(buf, "0");
  ipf::ictoa(65536, buf);
  EXPECT_STREQ(buf, "65536");
  EXPECT_EQ(ipf::ictoa(2147483647, buf), 10u);
  EXPECT_STREQ(buf, "2147483647");
}

}  // namespace
}  // namespace ipftest

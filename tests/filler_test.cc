/*
 * Runs ipf::write_it over a table of single lines, each with its own width, margin, indent and
 * style. One call either writes the line, cut at a blank when it is too long, or drops it, and
 * leaves in the same buffer what the next line starts with. A row therefore checks three results
 * together: the bytes in the file, the buffer afterwards and the returned printed state.
 */
#include "render/filler.h"

#include <gtest/gtest.h>

#include "tests/support/run.h"

namespace ipftest {
namespace {

struct Case {
  const char* name;
  int mgin;
  uint32_t indent;
  uint32_t width;
  // With 1 and mono 0, a carried word gets a blank after it; with 0, or in mono, it ends bare, as
  // "defg" does.
  int spacing;
  int mono;
  int style;
  // Matters in style 2: a blank line is written as " \r\n" after text (1) and dropped after
  // another blank (0).
  int printed;
  std::string line;
  std::string written;  // what reaches the file
  std::string next;     // the line afterwards
  int printedafter;
};

// In the first row "  one two three" is 15 characters against a width of 12, so the cut falls at
// the blank after "two"; "three" moves on behind a new lead of margin plus indent, here 2 + 0
// blanks. Only the last blank is tried, so a written line can still exceed the width, as in "cut
// once only".
const Case kCases[] = {
    {"example", 2, 0, 12, 1, 0, 1, 0, "  one two three ", "  one two\r\n", "  three ", 0},
    {"fits once the blank is trimmed", 2, 0, 12, 1, 0, 1, 0, "  one two th ", "  one two th\r\n", "  ", 0},
    {"only blanks before margin and indent", 2, 3, 8, 1, 0, 1, 0, "     abcdefghij ", "     abcdefghij\r\n",
     "     ", 0},
    {"two trailing blanks that fit", 2, 0, 12, 1, 0, 1, 0, "  one  ", "  one \r\n", "  ", 0},
    {"two trailing blanks, too long", 2, 0, 12, 1, 0, 1, 0, "  abcdefghijk  ", "  abcdefghijk\r\n", "   ", 0},
    {"two trailing blanks, too long, no spacing", 2, 0, 12, 0, 0, 1, 0, "  abcdefghijk  ",
     "  abcdefghijk\r\n", "  ", 0},
    {"carried word without spacing", 0, 0, 6, 0, 0, 1, 0, "abc defg", "abc\r\n", "defg", 0},
    {"carried word in mono", 0, 0, 6, 1, 1, 1, 0, "abc defg", "abc\r\n", "defg", 0},
    {"carried word keeps the indent", 1, 2, 8, 1, 0, 1, 0, "   abc defg ", "   abc\r\n", "   defg ", 0},
    {"margin and indent reach the width, one word", 2, 10, 12, 1, 0, 1, 0, "            word ",
     "            word\r\n", "            ", 0},
    {"margin and indent reach the width, two words", 2, 10, 12, 1, 0, 1, 0, "            one two ",
     "            one\r\n", "            two ", 0},
    {"long carried word", 0, 0, 10, 1, 0, 1, 0, "ab " + std::string(40, 'w') + " ", "ab\r\n",
     std::string(40, 'w') + " ", 0},
    {"cut blank a step of sixteen back", 0, 0, 10, 1, 0, 1, 0, "x " + std::string(30, 'w') + " ", "x\r\n",
     std::string(30, 'w') + " ", 0},
    {"long carried word after a wide lead", 18, 2, 24, 1, 0, 1, 0,
     std::string(20, ' ') + "a " + std::string(40, 'w'), std::string(20, ' ') + "a\r\n",
     std::string(60, 'w').replace(0, 20, 20, ' ') + " ", 0},
    {"wide lead", 18, 2, 24, 1, 0, 1, 0, std::string(20, ' ') + "one two ", std::string(20, ' ') + "one\r\n",
     std::string(20, ' ') + "two ", 0},
    {"cut once only", 0, 0, 4, 1, 0, 1, 0, "aaaaaa bbbbbb cc ", "aaaaaa bbbbbb\r\n", "cc ", 0},
    {"tab is no cut point and is kept", 0, 0, 4, 1, 0, 1, 0, "ab\tcdef\t", "ab\tcdef\t\r\n", "", 0},
    {"empty line dropped", 0, 0, 80, 1, 0, 1, 0, "", "", "", 0},
    {"blank line dropped in style 0", 2, 0, 80, 1, 0, 0, 1, "  \t ", "", "  ", 1},
    {"style 2 blank after text", 2, 0, 80, 1, 0, 2, 1, "  ", " \r\n", "  ", 0},
    {"style 2 second blank dropped", 2, 0, 80, 1, 0, 2, 0, "  ", "", "  ", 0},
    {"style 2 text always written", 0, 0, 80, 1, 0, 2, 0, "x ", "x\r\n", "", 1},
    {"style 2 text after text", 0, 0, 80, 1, 0, 2, 1, "x", "x\r\n", "", 1},
    {"negative width never wraps", 0, 0, uint32_t(-1), 1, 0, 1, 0, "a b c d ", "a b c d\r\n", "", 0},
};

TEST(Filler, Cases) {
  for (const Case& c : kCases) {
    Sandbox box;
    ipf::OutFile out;
    out.open(box.path("out"));
    // The six bytes of PREFIX stand before the line, which starts at offset 6, so the buffer
    // comparison also shows that write_it leaves earlier text alone.
    std::string start = "PREFIX" + c.line;
    ipf::LineBuffer buf;
    buf.append(start.data(), start.size());
    // The cast turns uint32_t(-1) back into -1 for the row with a negative width.
    ipf::Filler filler(Settings().width(int32_t(c.width)).margin(c.mgin).style(c.style).options(), false);
    int printed = ipf::write_it(filler, out, ipf::Line(buf, 6), c.spacing, c.indent, c.printed, c.mono);
    out.close();
    EXPECT_EQ(box.read("out"), c.written) << c.name;
    EXPECT_EQ(std::string(buf.data(), buf.size()), "PREFIX" + c.next) << c.name;
    EXPECT_EQ(printed, c.printedafter) << c.name;
  }
}

}  // namespace
}  // namespace ipftest

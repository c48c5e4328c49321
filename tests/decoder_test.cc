#include "render/decoder.h"

#include <gtest/gtest.h>

#include "tests/support/run.h"

namespace ipftest {
namespace {

// Converts heading 0 alone.
std::string convert0(const BookBuilder& b, const Settings& s = Settings()) {
  Sandbox box;
  return box.convert(b, convertargs(0, 1, s));
}

const std::string kHead1 = " T    1/0 \r\n\r\n";  // heading line of heading 0 in styles 1 and 2
const std::string kHead0 = " T    1/0 \r\n";

TEST(Decoder, WordsSpacingAndFilling) {
  BookBuilder b;
  b.heading(0, "T", b.text().say("one two three four"));
  EXPECT_EQ(convert0(b), kHead1 + "one two three four\r\n\r\n");
  EXPECT_EQ(convert0(b, Settings().width(9)), kHead1 + "one two\r\nthree\r\nfour\r\n\r\n");
  EXPECT_EQ(convert0(b, Settings().width(9).margin(2)),
            "   T    1/0 \r\n\r\n  one two\r\n  three\r\n  four\r\n\r\n");
}

TEST(Decoder, EndOfHeadingLinePerStyle) {
  BookBuilder none;
  none.heading(0, "T");
  EXPECT_EQ(convert0(none), kHead1 + "\r\n");
  EXPECT_EQ(convert0(none, Settings().style(2)), kHead1);
  EXPECT_EQ(convert0(none, Settings().style(0)), kHead0);
  EXPECT_EQ(convert0(none, Settings().style(7)), kHead1);

  BookBuilder text;
  text.heading(0, "T", text.text().say("x").br());
  EXPECT_EQ(convert0(text), kHead1 + "x\r\n\r\n");
  EXPECT_EQ(convert0(text, Settings().style(2)), kHead1 + "x\r\n\r\n");
  EXPECT_EQ(convert0(text, Settings().style(0)), kHead0 + "x\r\n");
}

TEST(Decoder, SectionsFlowTogetherAndResetSpacing) {
  BookBuilder b;
  uint16_t s1 = b.section(b.text().say("one").toggle().say("two three"));
  uint16_t s2 = b.section(b.text().say("four five"));
  b.heading(0, "T", {s1, s2});
  EXPECT_EQ(convert0(b), kHead1 + "one twothreefour five\r\n\r\n");
}

TEST(Decoder, BlanksAndUnformattedText) {
  BookBuilder b;
  b.heading(0, "T",
            b.text()
                .say("a")
                .blank()
                .say("b")
                .toggle()
                .blank()
                .say("c")
                .toggle()
                .br()
                .say("lead")
                .monoon()
                .say("x")
                .blank()
                .say("y")
                .say("z")
                .br()
                .say("q")
                .monooff()
                .say("r"));
  // 0xFE: two blanks with spacing on, one with spacing off; entering mono
  // flushes, leaving it does not; in mono only 0xFE gives blanks.
  EXPECT_EQ(convert0(b), kHead1 + "a   b  c\r\nlead\r\nx yz\r\nqr\r\n\r\n");
}

TEST(Decoder, WordsOfEveryLength) {
  // Words are copied in 16-byte steps: lengths around the steps, and the
  // longest word there can be, each whole and in order.
  for (size_t len : {1u, 15u, 16u, 17u, 31u, 32u, 33u, 200u, 254u}) {
    std::string a(len, 'a'), b(len, 'b');
    BookBuilder book;
    book.heading(0, "T", book.text().say(a + " " + b + " c"));
    EXPECT_EQ(convert0(book, Settings().width(1000)), kHead1 + a + " " + b + " c\r\n\r\n") << len;
    EXPECT_EQ(convert0(book, Settings().width(int32_t(len + 1))), kHead1 + a + "\r\n" + b + "\r\nc\r\n\r\n")
        << len;
  }
}

TEST(Decoder, BlanksDoNotTestTheWidth) {
  // 0xFE takes the line past the width without a flush; the next word
  // flushes, and the cut falls at the last of the blanks.
  BookBuilder b;
  b.heading(0, "T", b.text().say("abcd").blank().blank().say("e"));
  EXPECT_EQ(convert0(b, Settings().width(5)), kHead1 + "abcd    \r\ne\r\n\r\n");
  BookBuilder mono;
  mono.heading(0, "T", mono.text().monoon().say("abcde").blank().blank().blank().say("f"));
  EXPECT_EQ(convert0(mono, Settings().width(5)), kHead1 + "abcde  \r\nf\r\n\r\n");
}

TEST(Decoder, MonoLinesWrapAtTheWidthWithoutCarriedBlank) {
  BookBuilder b;
  b.heading(0, "T", b.text().monoon().say("abc").blank().say("def").say("g"));
  EXPECT_EQ(convert0(b, Settings().width(5)), kHead1 + "abc\r\ndefg\r\n\r\n");
}

TEST(Decoder, IndentIsLoweredToTheWidthAndPadsShortLines) {
  BookBuilder b;
  b.heading(0, "T", b.text().indent(3).say("a b").br().say("c").indent(200).say("d").br().say("e"));
  EXPECT_EQ(convert0(b, Settings().width(6)), kHead1 + "   a b\r\n   c  d\r\n      e\r\n\r\n");
  BookBuilder already;
  already.heading(0, "T", already.text().say("long words").indent(2).say("x").br().say("y"));
  EXPECT_EQ(convert0(already), kHead1 + "long words x\r\n  y\r\n\r\n");
}

TEST(Decoder, CarriedTextBeyondTheWidthBeforeABreak) {
  // Margin and indent reach the width: the carried word alone keeps the
  // line too long, and the break that follows flushes it once.
  BookBuilder b;
  b.heading(0, "T", b.text().indent(6).say("aa bb").br().say("cc"));
  EXPECT_EQ(convert0(b, Settings().width(6)), kHead1 + "      aa\r\n      bb\r\n      cc\r\n\r\n");
}

TEST(Decoder, ParagraphBreak) {
  BookBuilder b;
  b.heading(0, "T", b.text().say("one").para().say("two"));
  EXPECT_EQ(convert0(b), kHead1 + "one\r\ntwo\r\n\r\n");
  EXPECT_EQ(convert0(b, Settings().style(2)), kHead1 + "one\r\n\r\ntwo\r\n\r\n");
  EXPECT_EQ(convert0(b, Settings().style(0)), kHead0 + "one\r\ntwo\r\n");

  // The first flush cuts: the lowered indent opens the leading blanks to
  // the cut, so the second flush writes the carried word.
  BookBuilder cut;
  cut.heading(0, "T", cut.text().indent(8).say("aa bbbbbbbbbbbb").indent(0).para().say("c"));
  EXPECT_EQ(convert0(cut, Settings().width(12)), kHead1 + "        aa\r\nbbbbbbbbbbbb\r\nc\r\n\r\n");
  EXPECT_EQ(convert0(cut, Settings().width(12).style(2)),
            kHead1 + "        aa\r\n       \r\nbbbbbbbbbbbb\r\nc\r\n\r\n");
}

TEST(Decoder, EscapesHonouredOnlyWithTheirLength) {
  BookBuilder b;
  b.heading(0, "T",
            b.text()
                .say("a")
                .escape({3, 0x1A, 0})
                .say("b")
                .escape({4, 0x02, 9, 9})
                .escape({2, 0x1A})
                .say("c")
                .escape({9, 0x77, 1, 2, 3, 4, 5, 6, 7})
                .code(0xFB)
                .say("d"));
  EXPECT_EQ(convert0(b), kHead1 + "a\r\nb c d\r\n\r\n");
}

TEST(Decoder, EscapeRunningPastTheTextEndsTheSection) {
  BookBuilder b;
  TextBuilder t = b.text().say("a");
  t.code(0xFF).code(6).code(0x05);
  uint16_t s1 = b.section(t);
  uint16_t s2 = b.section(b.text().say("b"));
  b.heading(0, "T", {s1, s2});
  EXPECT_EQ(convert0(b, Settings().follow(1)), kHead1 + "a b\r\n\r\n");
}

TEST(Decoder, DamagedCodesRenderNothing) {
  BookBuilder b;
  TextBuilder t = b.text().say("a");
  t.code(0x30);  // beyond the local word list
  t.wordcode(0).say("b");
  SectionSpec s = t.section();
  s.words.push_back(999);  // beyond the dictionary
  uint16_t s1 = b.section(s);
  SectionSpec bad = s;
  bad.text = {uint8_t(s.words.size() - 1)};
  uint16_t s2 = b.section(bad);
  b.heading(0, "T", {s1, s2, 77});                     // section 77 does not exist
  EXPECT_EQ(convert0(b), kHead1 + "a  a b \r\n\r\n");  // an empty word still takes its blank
}

TEST(Decoder, TextPastTheEndOfTheFileIsNotDecoded) {
  BookBuilder b;
  b.heading(0, "T", b.text().say("a b"));
  b.order = {BlockKind::Dictionary, BlockKind::Headings, BlockKind::HeadTable, BlockKind::SectTable,
             BlockKind::Sections};
  ByteString f = b.bytes();
  put16(f, f.size() - 4 - 2 - 2, 60000);  // the text length of the last record
  // The file now ends inside the text: its codes are 0, 1 and the old
  // word list 0, 0, 1, 0; the new word list lies past the end and reads 0.
  Sandbox box;
  std::string in = box.write("in.inf", f);
  EXPECT_EQ(box.run({in, box.path("out.txt"), "0", "0", "1", "80", "0", "0"}), 0);
  EXPECT_EQ(box.read("out.txt"), kHead0 + "a a a a a a\r\n");
}

TEST(Decoder, LineFeedsInWordsAreStoredAsCrLf) {
  BookBuilder b;
  b.heading(0, "T", b.text().say("a").wordcode(b.word("x\ny")).say("b"));
  EXPECT_EQ(convert0(b, Settings().style(0)), kHead0 + "a x\r\ny b\r\n");
}

TEST(Decoder, HighWordNumbers) {
  BookBuilder b;
  for (int i = 0; i < 40000; ++i) b.dictionary.push_back("w" + std::to_string(i));
  TextBuilder t = b.text();
  t.wordcode(0x8000).wordcode(39999);
  b.heading(0, "T", t);
  EXPECT_EQ(convert0(b), kHead1 + "w32768 w39999\r\n\r\n");
}

// Heading 0 links to heading `target` before a line break.
BookBuilder linkbook(const std::string& targettitle, uint8_t data3 = 0) {
  BookBuilder b;
  b.heading(0, "T", b.text().say("before").link(1, data3).say("link").br().say("after"));
  b.heading(0, targettitle, b.text().say("inside"));
  return b;
}

TEST(Decoder, LinksExpandInPlace) {
  BookBuilder b = linkbook("Target");
  EXPECT_EQ(convert0(b, Settings().follow(1)), kHead1 + "before link\r\ninside\r\n\r\nafter\r\n\r\n");
  EXPECT_EQ(convert0(b), kHead1 + "before link\r\nafter\r\n\r\n");
  EXPECT_EQ(convert0(b, Settings().follow(2)), kHead1 + "before link\r\nafter\r\n\r\n");
  // A non-zero data byte 3 asks for nothing.
  EXPECT_EQ(convert0(linkbook("Target", 1), Settings().follow(1)), kHead1 + "before link\r\nafter\r\n\r\n");
  // The expanded heading is consumed: the whole book writes it only once.
  Sandbox box;
  EXPECT_EQ(box.convert(b, convertargs(0, 2, Settings().follow())),
            kHead1 + "before link\r\ninside\r\n\r\nafter\r\n\r\n");
}

TEST(Decoder, GlossaryIsNotExpandedAndTheRequestIsCleared) {
  BookBuilder b;
  b.heading(0, "T", b.text().say("a").link(1).br().say("b").link(2, 1).br().say("c"));
  b.heading(0, "GLOSSARY", b.text().say("g"));
  b.heading(0, "Other", b.text().say("o"));
  // The second link does not ask; the cleared Glossary request is not
  // renewed, so "Other" is not expanded either.
  Sandbox box;
  EXPECT_EQ(box.convert(b, convertargs(0, 3, Settings().style(0).follow())),
            " T    1/0 \r\na\r\nb\r\nc\r\n GLOSSARY    2/0 \r\ng\r\n Other    3/0 \r\no\r\n");
}

TEST(Decoder, ConsumedTargetKeepsTheRequestPending) {
  BookBuilder b;
  b.heading(0, "T", b.text().say("a").link(0).br().say("b").link(1, 1).br().say("c"));
  b.heading(0, "U", b.text().say("u"));
  // Link to itself (consumed): pending; the next link changes linkto
  // without asking, and the pending request expands heading 1.
  EXPECT_EQ(convert0(b, Settings().style(0).follow(1)), kHead0 + "a\r\nb\r\nu\r\nc\r\n");
}

TEST(Decoder, NestedExpansionAndCycles) {
  BookBuilder b;
  b.heading(0, "T", b.text().say("t").link(1).br().say("t2"));
  b.heading(0, "U", b.text().say("u").link(2).br().say("u2"));
  b.heading(0, "V", b.text().say("v").link(0).br().say("v2").link(1).br().say("v3"));
  EXPECT_EQ(convert0(b, Settings().style(0).follow(1)), kHead0 + "t\r\nu\r\nv\r\nv2\r\nv3\r\nu2\r\nt2\r\n");
}

TEST(Decoder, Style2ExpansionKeepsTheOuterPrintedState) {
  BookBuilder b;
  b.heading(0, "T", b.text().say("a").link(1).br().para().say("b"));
  b.heading(0, "U", b.text().say("u"));
  // The expansion ends with its blank line; the outer printed is still 1,
  // so the paragraph break writes a second blank line.
  EXPECT_EQ(convert0(b, Settings().style(2).follow(1)), kHead1 + "a\r\nu\r\n\r\n\r\nb\r\n\r\n");
}

// A suspended line keeps its blanks however deep the expansions go: here
// margin 2 and indent 3 (lead 5), and at the break a line that 0xFE blanks
// took past the width, so that it resumes with six blanks.
TEST(Decoder, SuspendedLinesKeepTheirBlanks) {
  BookBuilder b;
  b.heading(0, "T", b.text().indent(3).say("aaa").blank().blank().blank().link(1).br().say("ddd"));
  b.heading(0, "U", b.text().indent(4).say("uuu").link(2).br().say("u2"));
  b.heading(0, "V", b.text().say("vvv"));
  EXPECT_EQ(convert0(b, Settings().width(10).style(0).follow(1).margin(2)),
            "   T    1/0 \r\n     aaa     \r\n      uuu\r\n  vvv\r\n      u2\r\n      ddd\r\n");
}

// Bytes compared without printing megabytes: the first difference.
testing::AssertionResult samebytes(const std::string& got, const std::string& want) {
  if (got == want) return testing::AssertionSuccess();
  size_t k = 0;
  while (k < got.size() && k < want.size() && got[k] == want[k]) ++k;
  return testing::AssertionFailure() << "sizes " << got.size() << " and " << want.size()
                                     << ", first difference at " << k << ": \"" << got.substr(k, 20)
                                     << "\" against \"" << want.substr(k, 20) << "\"";
}

// Lines of more than a megabyte are written ahead of their end; the bytes
// are those of the line written whole. Ten sections of 50,000 words make
// one line of 2.5 MB; word 7 holds a LF.
TEST(Decoder, LongLinesAreTheSameWrittenAhead) {
  const int kWords = 500000;
  BookBuilder b;
  std::vector<uint16_t> sections;
  for (int part = 0; part < 10; ++part) {
    TextBuilder t = b.text();
    for (int k = part * kWords / 10; k < (part + 1) * kWords / 10; ++k)
      t.wordcode(b.word(k == 7 ? "x\ny" : "abcd"));
    sections.push_back(b.section(t));
  }
  sections.push_back(b.section(b.text().br().say("end")));
  b.heading(0, "T", sections);
  auto words = [](int from, int to) {
    std::string s;
    for (int k = from; k < to; ++k) s += (k == 7 ? "x\r\ny" : "abcd") + std::string(k + 1 < to ? " " : "");
    return s;
  };
  EXPECT_TRUE(
      samebytes(convert0(b, Settings().width(-1).style(0)), kHead0 + words(0, kWords) + "\r\nend\r\n"));
  // Width 1,200,000 cuts after 240,000 words each time.
  EXPECT_TRUE(samebytes(convert0(b, Settings().width(1200000).style(0)),
                        kHead0 + words(0, 240000) + "\r\n" + words(240000, 480000) + "\r\n" +
                            words(480000, kWords) + "\r\nend\r\n"));
}

// A long line of blanks is not started ahead: written whole when text
// follows, not at all when none does (style 1).
TEST(Decoder, LongBlankLinesAreNotWrittenAhead) {
  BookBuilder b;
  TextBuilder blanks = b.text();
  for (int k = 0; k < 60000; ++k) blanks.blank();
  std::vector<uint16_t> tenfold(10, b.section(blanks));
  std::vector<uint16_t> withtext = tenfold;
  withtext.push_back(b.section(b.text().say("x")));
  b.heading(0, "T", withtext);
  b.heading(0, "U", tenfold);
  Sandbox box;
  EXPECT_TRUE(samebytes(box.convert(b, convertargs(0, 2, Settings().width(-1))),
                        kHead1 + std::string(1200000, ' ') + "x\r\n\r\n U    2/0 \r\n\r\n\r\n"));
}

// Lines around the 1 KiB that the fast path writes in fixed steps, and
// past it: the same bytes whichever way they go.
TEST(Decoder, LinesAroundOneKibibyte) {
  for (size_t n : {1022u, 1023u, 1024u, 1025u, 1500u, 4000u}) {
    BookBuilder b;
    TextBuilder t = b.text();
    std::string want;  // words of up to 99 letters joined by blanks, n bytes in all
    for (char letter = 'a'; want.size() < n; letter = char(letter == 'z' ? 'a' : letter + 1)) {
      size_t room = n - want.size() - (want.empty() ? 0 : 1);
      size_t len = std::min<size_t>(99, room);
      if (room - len == 1) --len;  // leave room for a blank and a letter
      std::string w(len, letter);
      t.say(w);
      want += (want.empty() ? "" : " ") + w;
    }
    b.heading(0, "T", t);
    EXPECT_TRUE(samebytes(convert0(b, Settings().width(10000).style(0)), kHead0 + want + "\r\n")) << n;
  }
}

// Once the output has failed, the decoder stops: it does not render the
// rest of a heading into nowhere.
TEST(Decoder, StopsOnceTheOutputFailed) {
  BookBuilder b;
  TextBuilder t = b.text();
  for (int k = 0; k < 20000; ++k) t.say("word").br();
  uint16_t s = b.section(t);
  b.heading(0, "T", std::vector<uint16_t>(100, s));  // 10 MB of lines
  Loaded l(b);
  ipf::Marks marks(l.book);
  ipf::OutFile out;
  out.discard(1000);
  ipf::Options options;
  ipf::Decoder decoder(l.book, marks, out, options);
  decoder.run(l.book.heading(0).sections);
  EXPECT_TRUE(out.failed());
  EXPECT_LT(out.written(), uint64_t(1) << 20);
}

// Heading i expands heading i + 1 inside its own text, 65535 levels deep.
// Section numbers stay below 8192 (the high byte must be a control byte),
// so heading i uses section i % 8192, which links to every heading with
// that remainder plus one; the links to headings already consumed keep the
// request pending until the one to heading i + 1.
TEST(Decoder, ChainOf65535Links) {
  BookBuilder b;
  for (uint32_t j = 0; j < 8192; ++j) {
    TextBuilder t = b.text().say("w");
    for (uint32_t target = j + 1; target < 65535; target += 8192) t.link(uint16_t(target)).br();
    b.section(t);
  }
  for (uint32_t i = 0; i < 65535; ++i) b.heading(0, "T", {uint16_t(i % 8192)});
  Sandbox box;
  int status = -1;
  std::string out = box.convert(b, convertargs(0, 1, Settings().style(0).follow()), &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out.size(), kHead0.size() + 65535 * 3);
  EXPECT_EQ(out.substr(out.size() - 6), "w\r\nw\r\n");
}

}  // namespace
}  // namespace ipftest

// The layout of `ipfdoc text`: one small built book per layout escape,
// and the UTF-8 text it must give.
#include "reader/text/layout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "builder/picturebuilder.h"
#include "reader/codepage.h"
#include "reader/fold.h"
#include "reader/fulltext/indexwords.h"
#include "reader/json.h"
#include "tests/support/run.h"

namespace ipftest {
namespace {

// Lays out heading 0 of the book at `width` columns.
std::string layout(const BookBuilder& b, size_t width = 30) {
  Loaded l(b);
  auto page = ipfdoc::CodePage::open(850);
  ipfdoc::Dictionary words = ipfdoc::convertwords(l.book, page.get());
  ipfdoc::Layout layout(l.book, words, width);
  std::string out;
  layout.heading(0, out);
  return out;
}

struct Case {
  const char* name;
  std::function<void(BookBuilder&, TextBuilder&)> text;
  std::string want;
};

TEST(Layout, Escapes) {
  const Case cases[] = {
      {"filled to the width",
       [](BookBuilder&, TextBuilder& t) { t.say("one two three four five six seven eight"); },
       "one two three four five six\nseven eight\n"},
      {"paragraphs one blank line apart",
       [](BookBuilder&, TextBuilder& t) { t.say("a").para().para().say("b").para(); }, "a\n\nb\n\n"},
      {"list margin 0x02 pads to it, no new line",
       [](BookBuilder&, TextBuilder& t) {
         t.say("*").escape({3, 0x02, 3}).say("item one wraps at the margin of the list").br();
       },
       "*  item one wraps at the\n   margin of the list\n"},
      {"a list's bullet and a margin right after it stay a blank apart",
       [](BookBuilder&, TextBuilder& t) {
         t.toggle().say("o").escape({3, 0x02, 1}).toggle().say("item").escape({3, 0x02, 0}).br();
       },
       "o item\n"},
      {"0x11 margin with a new line",
       [](BookBuilder&, TextBuilder& t) {
         t.say("param").escape({3, 0x11, 4}).say("what it does");
       },
       "param\n    what it does\n"},
      {"0x12 new line only past the margin",
       [](BookBuilder&, TextBuilder& t) {
         t.say("ab").escape({3, 0x12, 6}).say("short").br().say("longword").escape({3, 0x12, 6}).say("next");
       },
       "ab    short\n      longword\n      next\n"},
      {"0x1C hanging indent at the pen",
       [](BookBuilder&, TextBuilder& t) {
         t.say("Note:").escape({2, 0x1C}).say("the rest of this note wraps here");
       },
       "Note: the rest of this note\n      wraps here\n"},
      {"example kept as stored, long lines run past the width",
       [](BookBuilder&, TextBuilder& t) {
         t.say("see").monoon().say("x").blank().blank().say("=").blank().say("1;").br();
         for (int k = 0; k < 8; ++k) t.say("abcdef");
         t.br().monooff().para().say("after");
       },
       "see\n\nx  = 1;\nabcdefabcdefabcdefabcdefabcdefabcdefabcdefabcdef\n\nafter\n"},
      {"unwrapped lines, centred",
       [](BookBuilder&, TextBuilder& t) {
         t.escape({3, 0x1A, 4}).say("Title").br().say("a b").br().escape({2, 0x1B}).say("x");
       },
       "            Title\n             a b\nx\n"},
      {"centre code 0xFB", [](BookBuilder&, TextBuilder& t) { t.code(0xFB).say("mid").br().say("left"); },
       "             mid\nleft\n"},
      {"hidden text marked once, closed at the heading's end",
       [](BookBuilder&, TextBuilder& t) {
         t.say("a").escape({2, 0x18}).say("b").escape({3, 0x17, 'K'}).escape({3, 0x17, 'K'}).say("c");
       },
       "a b [hidden text: c]\n"},
      {"links show their text",
       [](BookBuilder&, TextBuilder& t) {
         t.say("see").escape({6, 0x05, 1, 0, 0, 0}).say("other").escape({2, 0x08}).say("topic");
       },
       "see other topic\n"},
      {"a picture is a placeholder line",
       [](BookBuilder&, TextBuilder& t) {
         t.say("a").escape({7, 0x0E, 0x01, 0xF0, 0xFF, 0xFF, 0x0F}).say("b");
       },
       "a\n[picture]\nb\n"},
      {"a word holding a LF ends the line there",
       [](BookBuilder& b, TextBuilder& t) { t.say("x").wordcode(b.word("a\nb")).say("y"); }, "x a\nb y\n"},
      {"a word code past the local word list is no word, first on a heading too",
       [](BookBuilder&, TextBuilder& t) { t.toggle().code(0x30).toggle().say("x"); }, "x\n"},
      {"glued closing punctuation takes its word to the next line",
       [](BookBuilder& b, TextBuilder& t) {
         t.say("aaaaaaaaaa bbbbbbbbbb").toggle().say("cccccccc").wordcode(b.word(".")).toggle().say("d");
       },
       "aaaaaaaaaa bbbbbbbbbb\ncccccccc.d\n"},
      {"closing punctuation glued to a run as long as the line stays on its line, past the width",
       [](BookBuilder& b, TextBuilder& t) {
         t.toggle().say("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa").wordcode(b.word(".")).say("b");
       },
       "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.\nb\n"},
      {"a word glued to the words before it takes them to the next line",
       [](BookBuilder&, TextBuilder& t) {
         t.say("aaaaaaaaaa bbbbbbbbbb").toggle().say("cccc").toggle().say("dddddd e");
       },
       "aaaaaaaaaa bbbbbbbbbb\nccccdddddd e\n"},
      {"a glued run as long as the line is cut where it must be",
       [](BookBuilder&, TextBuilder& t) {
         t.toggle().say("aa").say("bbbbbbbbbbbbbbbb").say("cccccccccccccccc");
       },
       "aabbbbbbbbbbbbbbbb\ncccccccccccccccc\n"},
      {"control glyphs of code page 850",
       [](BookBuilder& b, TextBuilder& t) { t.wordcode(b.word("\x07")).say("item"); }, "• item\n"},
  };
  for (const Case& c : cases) {
    BookBuilder b;
    TextBuilder t = b.text();
    c.text(b, t);
    b.heading(1, "T", t);
    EXPECT_EQ(layout(b), c.want) << c.name;
  }
}

// A link that opens by itself (flag 0x40) shows its heading in place, once,
// however the links cycle; an ordinary link shows only its text.
TEST(Layout, AutomaticLinksShowTheirHeading) {
  BookBuilder b;
  b.heading(
      1, "T",
      b.text().say("main").escape({6, 0x05, 1, 0, 0x40, 0}).escape({6, 0x05, 2, 0, 0x00, 0}).say("end"));
  b.heading(2, "Syntax",
            b.text().say("syntax").escape({6, 0x05, 0, 0, 0x40, 0}).escape({6, 0x05, 1, 0, 0x40, 0}));
  b.heading(2, "Other", b.text().say("other"));
  EXPECT_EQ(layout(b), "main\n\nsyntax\n\nend\n");
}

// Files of version 2 store every margin one cell wider.
TEST(Layout, VersionTwoMargins) {
  BookBuilder b;
  b.versionmajor = 2;
  b.heading(1, "T", b.text().escape({3, 0x11, 4}).say("three"));
  EXPECT_EQ(layout(b), "   three\n");
}

TEST(Layout, Cells) {
  EXPECT_EQ(ipfdoc::cells("abc"), 3u);
  EXPECT_EQ(ipfdoc::cells("Grüße"), 5u);
  EXPECT_EQ(ipfdoc::cells("日本"), 4u);
}

TEST(Ipfdoc, TextSelections) {
  BookBuilder b;
  b.heading(1, "Alpha", b.text().say("a"));
  b.heading(2, "Beta", b.text().say("b"));
  b.heading(1, "Gamma", b.text().say("c"));
  Sandbox box;
  std::string in = box.write("t.inf", b.bytes());
  auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"text", "-w", "40", in});
    IpfdocRun r = ipfdoc(box, args);
    return std::to_string(r.status) + ":" + r.out + r.err;
  };
  EXPECT_EQ(run({"2"}), "0:2  Beta\n-------\n\nb\n");
  EXPECT_EQ(run({"3", "1"}), "0:3  Gamma\n========\n\nc\n\n1  Alpha\n========\n\na\n");
  EXPECT_EQ(run({"1", "--subheadings"}), "0:1  Alpha\n========\n\na\n\n2  Beta\n-------\n\nb\n");
  EXPECT_EQ(run({"-t", "AMM"}), "0:3  Gamma\n========\n\nc\n");
  EXPECT_EQ(run({"2-3"}).substr(0, 9), "0:2  Beta");
  EXPECT_EQ(run({"4"}), "2:ipfdoc: " + in + ": no heading '4' (the book has headings 1 to 3)\n");
  EXPECT_EQ(run({"3-2"}),
            "2:ipfdoc: " + in + ": the range '3-2' is reversed (the first heading comes first: '2-3')\n");
  EXPECT_EQ(run({"3-"}), "2:ipfdoc: " + in + ": no heading '3-' (the book has headings 1 to 3)\n");
  EXPECT_EQ(run({"-t", "Delta"}), "2:ipfdoc: " + in + ": no heading's title holds 'Delta'\n");
  // A title longer than the width is underlined to the width.
  BookBuilder l;
  l.heading(1, std::string(50, 'x'), l.text().say("a"));
  IpfdocRun r = ipfdoc(box, {"text", "-w", "20", box.write("l.inf", l.bytes())});
  EXPECT_EQ(r.out, "1  " + std::string(50, 'x') + "\n" + std::string(20, '=') + "\n\na\n");
}

// What a reader at a terminal asks of `text`: link targets, terminal
// codes, and a heading that an automatic link shows in place shown once
// in the whole book, with its title at its own place.
TEST(Ipfdoc, TextForAReader) {
  BookBuilder b;
  b.externalbooks = {"C:\\BOOKS\\REF.INF"};
  TextBuilder t = b.text().say("See").link(1).say("Setup").escape({2, 0x08}).say("and");
  t.escape({5, 0x1F, 0, 1, '7'}).say("more").escape({2, 0x08}).say("now.").para();
  t.escape({3, 0x04, 2}).say("bold").escape({3, 0x04, 0}).escape({3, 0x13, 2}).say("red");
  t.escape({3, 0x13, 0}).say("plain").escape({3, 0x13, 14}).say("brown").escape({3, 0x13, 7}).say("neutral");
  // Emphasis stays out of a heading opened in place, and comes back after.
  t.escape({3, 0x13, 0})
      .para()
      .escape({3, 0x04, 4})
      .say("opens")
      .escape({6, 0x05, 1, 0, 0x40, 0})
      .say("after");
  b.heading(1, "Intro", t);
  b.heading(2, "Setup", b.text().say("Set it up."));
  Sandbox box;
  const std::string in = box.write("r.inf", b.bytes());
  struct ReaderCase {
    std::vector<std::string> args;
    std::string want;
  } cases[] = {
      {{"--links", "1"}, "See Setup [\u21922] and more [\u2192REF.INF] now."},
      {{"1"}, "See Setup and more now."},
      {{"--color=always", "1"}, "\x1b[1mbold\x1b[0m \x1b[91mred\x1b[0m plain \x1b[33mbrown\x1b[0m neutral\n"},
      {{"--color=never", "1"}, "bold red plain brown neutral\n"},
      {{"--color=always", "1"},
       "\x1b[4mopens\x1b[0m\n\n\u00bb 2  Setup\nSet it up.\n\n\x1b[4mafter\x1b[0m\n"},
      {{"1"}, "opens\n\n\u00bb 2  Setup\nSet it up.\n"},
      // The whole book: heading 2 is shown in 1, and by its title at its place.
      {{}, "2  Setup\n--------\n\n[shown in place in 1  Intro]\n"},
      // Chosen, it is shown in full.
      {{"2"}, "2  Setup\n--------\n\nSet it up.\n"},
  };
  for (const ReaderCase& c : cases) {
    std::vector<std::string> args = {"text", in};
    args.insert(args.end(), c.args.begin(), c.args.end());
    IpfdocRun r = ipfdoc(box, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(c.want), std::string::npos) << c.want << "\n" << r.out;
  }
  // A glued run that moves to the next line takes its codes with it, and
  // no line ends with codes in force.
  BookBuilder g;
  TextBuilder run = g.text();
  for (int k = 0; k < 9; ++k) run.say("xxxxx");
  run.escape({3, 0x04, 4}).toggle().say("AAAA").escape({3, 0x04, 0}).say("BBBB").toggle().blank();
  run.say("plain words after the glued run go on and on").para().say("plain");
  g.heading(1, "Runs", run);
  const std::string glued =
      ipfdoc(box, {"text", "-w", "60", "--color=always", box.write("g.inf", g.bytes())}).out;
  EXPECT_NE(glued.find("\n\x1b[4mAAAA\x1b[0mBBBB  plain"), std::string::npos) << glued;
  for (size_t from = 0, lf; (lf = glued.find('\n', from)) != std::string::npos; from = lf + 1) {
    const std::string line = glued.substr(from, lf - from);
    const size_t code = line.rfind("\x1b[");
    EXPECT_TRUE(code == std::string::npos || line.compare(code, 4, "\x1b[0m") == 0) << line;
  }
  // Piped, without --color: no codes.
  EXPECT_EQ(ipfdoc(box, {"text", in}).out.find('\x1b'), std::string::npos);
  EXPECT_EQ(ipfdoc(box, {"text", "--color=sometimes", in}).err,
            "ipfdoc: bad --color 'sometimes' (auto, always or never)\n");
}

// A heading whose sections expand to megabytes goes out in pieces as it
// is laid out, in its place among the chunks: the text is the same as if
// it were held whole.
TEST(Ipfdoc, TextOfHeadingsThatExpandGoesOutInPieces) {
  BookBuilder b;
  const std::string wide(200, 'w');
  SectionSpec big;  // 700 words of 200 letters, each on a line of its own
  big.words = {b.word(wide)};
  big.text.assign(700, 0);
  b.sections.push_back(big);
  std::string want;
  for (int k = 0; k < 140; ++k) {
    const bool expands = k == 3 || k == 66 || k == 67 || k == 139;
    std::string title = "T" + std::to_string(k);
    if (expands)
      b.heading(1, title, std::vector<uint16_t>(8, 0));
    else
      b.heading(1, title, b.text().say("x").para());
    std::string line = std::to_string(k + 1) + "  " + title;
    if (k && want.compare(want.size() - 2, 2, "\n\n") != 0) want += "\n";
    want += line + "\n" + std::string(line.size(), '=') + "\n\n";
    if (expands)
      for (int w = 0; w < 8 * 700; ++w) want += wide + "\n";
    else
      want += "x\n\n";
  }
  ASSERT_GT(want.size(), 4 * ipfdoc::Layout::kSpillAt);
  Sandbox box;
  IpfdocRun r = ipfdoc(box, {"text", "-w", "80", box.write("t.inf", b.bytes())});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out == want) << "the text differs";
}

// A book is laid out in chunks of headings, on two threads; the chunks
// join in order with one blank line between headings, also where a chunk
// ends in a blank line of its own.
TEST(Ipfdoc, TextChunksJoinInOrder) {
  BookBuilder b;
  std::string want;
  for (int k = 0; k < 200; ++k) {
    std::string word = "w" + std::to_string(k), title = "T" + std::to_string(k);
    bool para = k % 3 == 0;
    TextBuilder t = b.text();
    t.say(word);
    if (para) t.para();
    b.heading(1, title, t);
    std::string line = std::to_string(k + 1) + "  " + title;
    if (k && want.compare(want.size() - 2, 2, "\n\n") != 0) want += "\n";
    want += line + "\n" + std::string(line.size(), '=') + "\n\n" + word + (para ? "\n\n" : "\n");
  }
  Sandbox box;
  IpfdocRun r = ipfdoc(box, {"text", "-w", "40", box.write("t.inf", b.bytes())});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, want);
}

}  // namespace
}  // namespace ipftest

namespace ipftest {
namespace {

// Runs `ipfdoc search` over one built book; returns status, output and
// messages run together.
std::string searchbook(const BookBuilder& b, std::vector<std::string> options, const std::string& pattern) {
  Sandbox box;
  std::string in = box.write("b.inf", b.bytes());
  options.insert(options.begin(), "search");
  options.push_back(pattern);
  options.push_back(in);
  IpfdocRun r = ipfdoc(box, options);
  std::string text = r.out;
  const std::string json = ipfdoc::jsonstring(in), injson = json.substr(1, json.size() - 2);
  for (const std::string& name : {in, injson})
    for (size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), "BOOK");
  return std::to_string(r.status) + ":" + text + r.err;
}

// A heading that expands past a megabyte is searched a window at a time:
// a phrase that the first window's end cuts is found whole in the next,
// and whole words are told at the cut.
TEST(FullText, HeadingsThatExpandAreSearchedInWindows) {
  for (int page : {850, 932}) {
    BookBuilder b;
    b.codepage = uint16_t(page);
    const std::string wide(200, 'w');
    // 5,216 words of 200 letters, one of 154 and their blanks make the
    // first window end right after "alpha", at 1,048,576 bytes.
    TextBuilder t = b.text();
    for (int k = 0; k < 5216; ++k) t.say(wide);
    t.say(std::string(154, 'v')).say("alpha").say("beta");
    for (int k = 0; k < 3000; ++k) t.say(wide);
    b.heading(1, "Big", t);
    const std::string snip = "..." + std::string(39, 'v') + " alpha beta " + std::string(39, 'w') + "...";
    EXPECT_EQ(searchbook(b, {}, "alpha beta"), "0:BOOK:1:Big: " + snip + "\n") << page;
    EXPECT_EQ(searchbook(b, {"-c", "-w"}, "Alpha"), "0:BOOK:1\n") << page;
    EXPECT_EQ(searchbook(b, {"-c", "-w"}, "ww"), "1:BOOK:0\n") << page;
  }
  // A single-byte page's stand-ins are no UTF-8: a glued run of bytes that
  // would be continuations (0xB0, a shading block of code page 850) is cut
  // all the same. Were the window not cut, each word would search all the
  // text so far, for minutes.
  BookBuilder b;
  b.codepage = 850;
  TextBuilder t = b.text().toggle();
  for (int k = 0; k < 9000; ++k) t.say(std::string(254, '\xB0'));
  t.toggle().say("alpha").say("beta");
  b.heading(1, "Shaded", t);
  EXPECT_EQ(searchbook(b, {"-c"}, "alpha beta"), "0:BOOK:1\n");
  EXPECT_EQ(searchbook(b, {"-c"}, "zzz"), "1:BOOK:0\n");
  EXPECT_EQ(searchbook(b, {"-c"}, "\u2591\u2591alpha beta"), "0:BOOK:1\n");
}

TEST(FullText, Phrases) {
  BookBuilder b;
  uint16_t first = b.section(b.text().say("the quick brown").br().say("fox jumps"));
  uint16_t second = b.section(b.text().say("over the").para());
  uint16_t third =
      b.section(b.text().say("lazy dog in").toggle().say("OS").say("/").say("2").toggle().say("*"));
  b.heading(1, "Animals", {first, second, third});
  b.heading(1, "Foxes and dogs", b.text().say("nothing here"));
  // The compiler splits an identifier at '_' and a German word at its
  // accented letter, and glues the pieces again: no word holds the whole.
  b.heading(1, "Messages", b.text().say("send").toggle().say("WM").say("_").toggle().say("COMMAND to it"));
  b.heading(1, "Deutsch", b.text().say("er").toggle().say("\x81").toggle().say("bernimmt alles"));
  struct SearchCase {
    std::vector<std::string> options;
    std::string pattern, want;
  } cases[] = {
      {{},
       "brown  fox",
       "0:BOOK:1:Animals: the quick brown fox jumps over the lazy dog in OS/2*\n"},  // a line break
      {{"-c"}, "jumps\tover THE", "0:BOOK:1\n"},                                     // a section
      {{"-l"}, "OS/2*", "0:BOOK\n"},                                                 // a glued run
      {{"-c"}, "fox", "0:BOOK:2\n"},          // text of heading 1, title of heading 2
      {{"-c", "-w"}, "fox", "0:BOOK:1\n"},    // "Foxes" is not the word
      {{"-c", "-s"}, "Brown", "1:BOOK:0\n"},  // exact case
      {{"-c"}, "dog lazy", "1:BOOK:0\n"},
      {{}, "wm_command", "0:BOOK:3:Messages: send WM_COMMAND to it\n"},  // glued pieces
      {{"-c"}, "m_comm", "0:BOOK:1\n"},
      {{"-c", "-w"}, "COMMAND", "1:BOOK:0\n"},  // glued to "_", not a word of its own
      {{"-c"}, "wm_commands", "1:BOOK:0\n"},
      {{}, "übernimmt alles", "0:BOOK:4:Deutsch: er übernimmt alles\n"},
      {{"--json"},
       "nothing",
       "0:{\"book\":\"BOOK\",\"heading\":2,\"title\":\"Foxes and dogs\",\"snippet\":\"nothing here\"}\n"},
  };
  for (const SearchCase& c : cases) EXPECT_EQ(searchbook(b, c.options, c.pattern), c.want) << c.pattern;
}

TEST(FullText, PatternInTheBooksCodePage) {
  BookBuilder b;
  b.country = 49;
  b.codepage = 850;
  b.heading(1, "T",
            b.text().say("ER \x9A"
                         "BERNIMMT ALLES"));  // 0x9A is Ü in code page 850
  EXPECT_EQ(searchbook(b, {"-l"}, "übernimmt"), "0:BOOK\n");
  EXPECT_EQ(searchbook(b, {"-l", "-s"}, "übernimmt"), "1:");
  EXPECT_EQ(searchbook(b, {"-l"}, "ер"), "1:");  // no Cyrillic in code page 850
}

// A folder's books are searched two at a time; the output and the
// messages still come in name order, each book by the folder's path and
// its name, joined as the system joins them.
TEST(FullText, FolderInNameOrder) {
  Sandbox box;
  std::filesystem::create_directory(box.path("lib"));
  auto inlib = [&](const std::string& name) {
    return (std::filesystem::u8path(box.path("lib")) / std::filesystem::u8path(name)).u8string();
  };
  std::string want;
  for (int k = 0; k < 12; ++k) {
    BookBuilder b;
    for (int h = 0; h <= k % 4; ++h) b.heading(1, "T", b.text().say("a needle here"));
    std::string name = "b" + std::to_string(10 + k) + ".inf";
    box.write("lib/" + name, b.bytes());
    want += inlib(name) + ":" + std::to_string(k % 4 + 1) + "\n";
    if (k == 5) box.write("lib/b15x.hlp", std::string("not a book"));
  }
  IpfdocRun r = ipfdoc(box, {"search", "-c", "needle", box.path("lib")});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, want);
  EXPECT_EQ(r.err, "ipfdoc: " + inlib("b15x.hlp") + ": is not an OS/2 help or book file\n");
}

// In an example the words stand as stored: apart only at the blanks the
// book stores and at line ends, across the sections of the heading, as
// `ipfdoc text` shows them.
TEST(FullText, ExamplesReadAsShown) {
  BookBuilder b;
  uint16_t first =
      b.section(b.text().say("Call").monoon().say("ulrc").blank().say("=").blank().say("DosOpen").say("("));
  uint16_t second = b.section(b.text().say("pszFileName").say(");").monooff().say("to open it."));
  b.heading(1, "Example", {first, second});
  Sandbox box;
  const std::string in = box.write("b.inf", b.bytes());
  EXPECT_EQ(ipfdoc(box, {"text", "-w", "40", in}).out,
            "1  Example\n==========\n\nCall\n\nulrc = DosOpen(pszFileName);\nto open it.\n");
  EXPECT_EQ(searchbook(b, {"-c"}, "ulrc = DosOpen(pszFileName);"), "0:BOOK:1\n");
  EXPECT_EQ(searchbook(b, {"-c"}, "Call ulrc"), "0:BOOK:1\n");
  EXPECT_EQ(searchbook(b, {"-c"}, "); to open it."), "0:BOOK:1\n");
  EXPECT_EQ(searchbook(b, {"-c"}, "DosOpen ("), "1:BOOK:0\n");
}

// The search finds what `ipfdoc text` shows: a blank that a margin makes,
// words glued in an example, a no-break space; not the text of a heading
// that an automatic link opens, which is found as itself.
TEST(FullText, FindsWhatTheTextShows) {
  BookBuilder b;
  b.codepage = 850;
  b.heading(1, "Chapters", b.text().toggle().say("17.").indent(4).toggle().say("Subclassing Windows").br());
  b.heading(1, "Code", b.text().monoon().say("x").say("=").say("1;").br().monooff());
  b.heading(1, "Space", b.text().say("one\xFFtwo"));  // 0xFF is a no-break space
  b.heading(1, "Opens", b.text().say("see").link(4, 0x40));
  b.heading(2, "Opened", b.text().say("zebra"));
  Sandbox box;
  const std::string in = box.write("b.inf", b.bytes());
  const std::string text = ipfdoc(box, {"text", in}).out;
  for (const char* shown : {"17. Subclassing", "x=1;", "one\u00a0two", "see\n\n\u00bb 5  Opened\nzebra"})
    EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
  struct SearchCase {
    std::string pattern, want;
  } cases[] = {
      {"17. Subclassing", "0:BOOK:1\n"}, {"x=1;", "0:BOOK:1\n"},  {"one two", "0:BOOK:1\n"},
      {"one\u00a0two", "0:BOOK:1\n"},    {"zebra", "0:BOOK:1\n"}, {"see zebra", "1:BOOK:0\n"},
  };
  for (const SearchCase& c : cases) EXPECT_EQ(searchbook(b, {"-c"}, c.pattern), c.want) << c.pattern;
}

// The search reads the book's own text, not the notes the layout adds to
// it; a title matches as it is folded.
TEST(FullText, NotesAreNotTheBooksText) {
  BookBuilder b;
  b.codepage = 850;
  const uint32_t at = b.picture(bitmap(blackandwhite(8, 8)));
  b.heading(1, "foo\xFF bar",
            b.text()
                .say("see")
                .escape({7, 0x0E, 0x10, uint8_t(at), uint8_t(at >> 8), uint8_t(at >> 16), uint8_t(at >> 24)})
                .say("here")
                .escape({3, 0x17, 'K'})
                .say("secret")
                .escape({2, 0x18}));
  struct SearchCase {
    std::vector<std::string> options;
    std::string pattern, want;
  } cases[] = {
      {{"-c"}, "picture", "1:BOOK:0\n"},
      {{"-c", "-s"}, "hidden text", "1:BOOK:0\n"},
      {{"-c"}, "see here secret", "0:BOOK:1\n"},
      {{}, "foo bar", "0:BOOK:1:foo\u00a0 bar: \n"},
  };
  for (const SearchCase& c : cases) EXPECT_EQ(searchbook(b, c.options, c.pattern), c.want) << c.pattern;
}

// Words that spacing left glued at a section's end run on into the next
// section; an application window's names never carry control bytes.
TEST(FullText, GluedAcrossSectionsAndControlBytes) {
  BookBuilder b;
  const uint16_t first = b.section(b.text().say("alpha").toggle().say("foo"));
  const uint16_t second = b.section(b.text().say("bar omega"));
  b.heading(1, "Glued", {first, second});
  b.heading(1, "Window", b.text().escape({13, 0x21, 0, 0, 1, 0, 4, 0x1B, '[', 'm', 3, 0x07, 'M'}));
  EXPECT_EQ(searchbook(b, {"-c"}, "foobar"), "0:BOOK:1\n");
  Sandbox box;
  const std::string text = ipfdoc(box, {"text", box.write("b.inf", b.bytes())}).out;
  EXPECT_NE(text.find("alpha foobar omega"), std::string::npos) << text;
  EXPECT_NE(text.find("(?[m in ?M)"), std::string::npos) << text;
  for (char c : text) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
}

// Hidden text that an opened heading interrupts goes on after it, marked
// again; the opened heading's own hidden text ends with it.
TEST(Layout, HiddenTextAroundAnOpenedHeading) {
  BookBuilder b;
  b.heading(
      1, "Outer",
      b.text().say("a").escape({3, 0x17, 'K'}).say("b").link(1, 0x40).say("c").escape({2, 0x18}).say("d"));
  b.heading(2, "Opened", b.text().say("e").escape({3, 0x17, 'K'}).say("f"));
  EXPECT_EQ(layout(b), "a [hidden text: b]\n\ne [hidden text: f]\n\n[hidden text: c] d\n");
}

// Code page 864 shows each Arabic letter as one of its presentation
// forms, and lam and alef as one ligature or as two letters: a pattern in
// base letters or in any form finds them all.
TEST(FullText, ArabicFormsMatchTheirLetters) {
  BookBuilder b;
  b.codepage = 864;
  b.heading(1, "A", b.text().say("\xE4\xC7"));  // lam (initial form), alef
  b.heading(1, "B", b.text().say("\x9D"));      // the lam-alef ligature
  b.heading(1, "C", b.text().say("\xC8\xC7"));  // beh, alef
  EXPECT_EQ(searchbook(b, {"-c"}, "\u0644\u0627"), "0:BOOK:2\n");
  EXPECT_EQ(searchbook(b, {"-c"}, "\uFEDF\uFE8D"), "0:BOOK:2\n");
  EXPECT_EQ(searchbook(b, {"-c"}, "\uFEFB"), "0:BOOK:2\n");
  EXPECT_EQ(searchbook(b, {}, "\u0628\u0627"), "0:BOOK:3:C: \uFE91\uFE8D\n");
  // Half of a ligature: kaf, lam-alef, mim reads كلام.
  BookBuilder k;
  k.codepage = 864;
  k.heading(1, "K", k.text().say("\xE3\x9D\xEF"));
  EXPECT_EQ(searchbook(k, {"-c"}, "\u0643\u0644"), "0:BOOK:1\n");
  EXPECT_EQ(searchbook(k, {"-c"}, "\u0627\u0645"), "0:BOOK:1\n");
}

// The keys of the web search's word index; the page cuts a query by the
// same rules (tests/browser checks ipfdocKeys against these).
TEST(FullText, IndexKeys) {
  struct KeyCase {
    std::string text;
    std::vector<std::string> keys;
  } cases[] = {
      {"Klondike;WPProgram WM_COMMAND", {"klondike", "wpprogram", "wm_command"}},
      {"rc = DosOpen(x, \u2502Yes (2)", {"rc", "dosopen", "x", "yes", "2"}},
      {"\u30D8\u30EB\u30D7", {"\u30D8", "\u30EB", "\u30D8\u30EB", "\u30D7", "\u30EB\u30D7"}},
      {"ab\u30D8c", {"ab", "\u30D8", "c"}},
      {"\uFEDF\uFE8D \u00DCber", {"\u0644\u0627", "\u00FCber"}},
  };
  for (const KeyCase& c : cases) {
    std::vector<std::string> keys;
    ipfdoc::eachkey(ipfdoc::searchfold(c.text, true), [&](std::string_view k) { keys.emplace_back(k); });
    EXPECT_EQ(keys, c.keys) << c.text;
  }
}

TEST(FullText, GluedWordsOfADoubleBytePage) {
  BookBuilder b;
  b.codepage = 942;
  // ファイル as the compiler stores Japanese: a word per character or two,
  // glued.
  b.heading(1, "T", b.text().toggle().say("\x83\x74\x83\x40").say("\x83\x43").toggle().say("\x83\x8B"));
  EXPECT_EQ(searchbook(b, {}, "ファイル"), "0:BOOK:1:T: ファイル\n");
  EXPECT_EQ(searchbook(b, {"-c"}, "ァイ"), "0:BOOK:1\n");
}

}  // namespace
}  // namespace ipftest

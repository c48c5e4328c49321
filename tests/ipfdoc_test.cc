#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "reader/codepage.h"
#include "reader/json.h"
#include "tests/support/run.h"

namespace ipftest {
namespace {

BookBuilder librarybook() {
  BookBuilder b;
  b.versionmajor = 2;
  b.versionminor = 2;
  // The literal is split before the last "e" because a hex escape takes in every hex digit after
  // it: "\xe1e" would be one escape, too large for a char.
  b.booktitle =
      "Gr\x81\xe1"
      "e";  // code page 850: "Grüße"
  b.country = 49;
  b.codepage = 850;
  b.externalbooks = {"CMDREF.INF"};
  // Two placements of the picture at offset 0x100 and one of 0x200.
  TextBuilder t = b.text().say("see");
  // The first byte of an escape counts the whole escape, itself included, and the last four hold
  // the offset, low byte first: 0x00, 0x01, 0x00, 0x00 is 0x100. Both escapes here name that
  // offset, so Info expects 2 pictures, not 3.
  t.escape({7, 0x0E, 0x01, 0x00, 0x01, 0x00, 0x00}).escape({8, 0x0F, 0x00, 0x04, 0x00, 0x01, 0x00, 0x00});
  t.escape({7, 0x0E, 0x10, 0x00, 0x02, 0x00, 0x00});
  b.heading(1, "Intro", t);
  b.heading(2, "Details", b.text().say("more"));
  // Toc expects 0x42 to read as level 2 and hidden, while the 0x00 of the next heading makes a
  // footnote that is printed without indent.
  b.headings.push_back(HeadingSpec{0x42, {}, {}, "Hidden one", {}});
  b.headings.push_back(HeadingSpec{0x00, {}, {}, "Note", {}});
  return b;
}

TEST(Ipfdoc, Info) {
  Sandbox box;
  std::string in = box.write("lib.inf", librarybook().bytes());
  IpfdocRun r = ipfdoc(box, {"info", in});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  for (const char* want : {"kind:             book", "title:            Grüße", "format version:   2.2",
                           "code page:        850 (country 49)", "headings:         4", "pictures:         2",
                           "external books:   CMDREF.INF", "problems:         none"})
    EXPECT_NE(r.out.find(want), std::string::npos) << want << "\n" << r.out;

  IpfdocRun j = ipfdoc(box, {"info", "--json", in});
  EXPECT_EQ(j.status, 0);
  for (const char* want : {"\"title\":\"Grüße\"", "\"codepage\":850", "\"headings\":4", "\"pictures\":2",
                           "\"problems\":[]", "\"externalbooks\":[\"CMDREF.INF\"]"})
    EXPECT_NE(j.out.find(want), std::string::npos) << want << "\n" << j.out;
  EXPECT_EQ(j.out.find("\"path\":" + ipfdoc::jsonstring(in)), 1u);
}

TEST(Ipfdoc, Toc) {
  Sandbox box;
  std::string in = box.write("lib.inf", librarybook().bytes());
  IpfdocRun r = ipfdoc(box, {"toc", in});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "1  Intro\n  2  Details\n  3  Hidden one  (hidden)\n4  Note  (footnote)\n");
  IpfdocRun j = ipfdoc(box, {"toc", "--json", "--crlf", in});
  // The piece compared runs up to and including the first LF, so it also proves that --crlf puts a
  // CR before it.
  EXPECT_EQ(j.out.substr(0, j.out.find('\n') + 1),
            "{\"heading\":1,\"level\":1,\"title\":\"Intro\",\"hidden\":false,\"footnote\":false}\r\n");
  EXPECT_NE(j.out.find("{\"heading\":3,\"level\":2,\"title\":\"Hidden one\",\"hidden\":true"),
            std::string::npos);
}

// The index as its reader turns to it: entries sorted in any case with
// numbers by value (by the sort key where one leads the text), entries of
// one text merged, second-level entries under theirs, and -k opening the
// headings an entry leads to.
TEST(Ipfdoc, Index) {
  Sandbox box;
  BookBuilder b = librarybook();
  // This is the fifth heading. The index table counts headings from 0 and the output from 1, so
  // the entries below that hold 4 print as "5  Setup".
  b.heading(1, "Setup", b.text().say("x"));
  // The fields are level, heading and text. In 0x81 the low bits still give level 1 and the high
  // bit says a sort key leads the text: "\x04" counts the four bytes "aaaa", which put Zeta first.
  // Second-level entries belong to the first-level entry before them, here "window".
  b.index = {
      {0x01, 1, "window"},
      {0x02, 0, "sizing"},
      {0x02, 1, "Moving"},
      {0x01, 4, "Item 10"},
      {0x01, 0, "Item 9", 2},  // two synonym offsets after the text
      {0x81, 4,
       "\x04"
       "aaaaZeta"},
      {0x01, 4, "Window"},
      {0x01, 0, "window"},  // the same text: one entry, two headings
      {0x01, 999, "lost"},  // past the headings: no heading
  };
  std::string in = box.write("lib.inf", b.bytes());
  IpfdocRun r = ipfdoc(box, {"index", in});
  EXPECT_EQ(r.status, 0) << r.err;
  // "Window" and "window" stay two entries, since only identical text merges. The merged one lists
  // its headings in book order, 1 then 2, though the table names heading 2 first.
  EXPECT_EQ(r.out,
            "Zeta\n    5  Setup\n"
            "Item 9\n    1  Intro\n"
            "Item 10\n    5  Setup\n"
            "lost\n"
            "Window\n    5  Setup\n"
            "window\n    1  Intro\n    2  Details\n"
            "  Moving\n      2  Details\n"
            "  sizing\n      1  Intro\n");
  IpfdocRun j = ipfdoc(box, {"index", "--json", in});
  EXPECT_NE(j.out.find("{\"entry\":\"Moving\",\"level\":2,\"parent\":\"window\",\"headings\":[{\"heading\":2,"
                       "\"title\":\"Details\"}]}\n"),
            std::string::npos)
      << j.out;

  struct Case {
    std::vector<std::string> args;
    const char* first;  // the first title line, "" for an error
  } cases[] = {
      {{"-k", "ITEM"}, "1  Intro\n"},             // "Item 9" and "Item 10": in book order
      {{"-k", "window moving"}, "2  Details\n"},  // the first-level entry's words, then its own
      {{"-k", "zeta"}, "5  Setup\n"},
      {{"-k", "nothing"}, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"text", in};
    args.insert(args.end(), c.args.begin(), c.args.end());
    IpfdocRun t = ipfdoc(box, args);
    if (!*c.first) {
      EXPECT_EQ(t.status, 2);
      // The message spells out 'nothing', so another failing case would need its own expected
      // text.
      EXPECT_EQ(t.err, "ipfdoc: " + in + ": no index entry holds 'nothing'\n");
      continue;
    }
    EXPECT_EQ(t.status, 0) << t.err;
    EXPECT_EQ(t.out.substr(0, t.out.find('\n') + 1), c.first) << c.args[1];
  }
  EXPECT_EQ(ipfdoc(box, {"text", in, "-k", " "}).err,
            "ipfdoc: " + in + ": the index entry's words are empty\n");
  // Keys that read as equal sort by their characters, whatever the
  // table's order; a line break in an entry is a blank.
  for (const std::vector<std::string>& order :
       {std::vector<std::string>{"item 01", "item 1", "Item 01"}, {"Item 01", "item 1", "item 01"}}) {
    // Both orders must give the same list. The three keys tie when case and leading zeros are
    // ignored, so characters decide: "I" comes before "i", then "0" before "1".
    BookBuilder o = librarybook();
    for (const std::string& t : order) o.index.push_back({0x01, 0, t});
    o.index.push_back({0x01, 0, "two\nlines"});
    IpfdocRun sorted = ipfdoc(box, {"index", box.write("o.inf", o.bytes())});
    EXPECT_EQ(
        sorted.out,
        "Item 01\n    1  Intro\nitem 01\n    1  Intro\nitem 1\n    1  Intro\ntwo lines\n    1  Intro\n");
  }
  IpfdocRun both = ipfdoc(box, {"text", in, "-k", "item"});
  EXPECT_NE(both.out.find("5  Setup"), std::string::npos);
}

// One clear message per problem, status 2, and no file left by -o.
TEST(Ipfdoc, BadInputs) {
  Sandbox box;
  std::filesystem::create_directory(box.path("folder"));
  box.write("empty.inf", std::string());
  box.write("text.inf", std::string("just some text"));
  ByteString damaged = librarybook().bytes();
  damaged.resize(damaged.size() - 20);
  box.write("damaged.inf", damaged);
  struct Case {
    const char* file;
    const char* message;
  } cases[] = {
      {"missing.inf", "No such file or directory"},
      {"folder", "is a folder, not a help file"},
      {"empty.inf", "is empty"},
      {"text.inf", "is not an OS/2 help or book file"},
      {"damaged.inf", "damaged: at 0x"},
  };
  for (const Case& c : cases) {
    IpfdocRun r = ipfdoc(box, {"info", "-o", box.path("out.txt"), box.path(c.file)});
    EXPECT_EQ(r.status, 2) << c.file;
    EXPECT_EQ(r.err.rfind("ipfdoc: " + box.path(c.file) + ": ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(box.exists("out.txt")) << c.file;
  }
  // The readable part of a damaged book is still shown.
  IpfdocRun r = ipfdoc(box, {"toc", box.path("damaged.inf")});
  EXPECT_EQ(r.out.substr(0, 9), "1  Intro\n");
  EXPECT_EQ(ipfdoc(box, {"frobnicate"}).status, 2);
  EXPECT_EQ(ipfdoc(box, {"info", "--bogus", "x"}).err,
            "ipfdoc: unknown option '--bogus' (see ipfdoc info --help)\n");
  EXPECT_EQ(ipfdoc(box, {"--help"}).status, 0);
  EXPECT_EQ(ipfdoc(box, {"toc", "--help"}).status, 0);
}

TEST(Ipfdoc, OutputFileAfterSuccess) {
  Sandbox box;
  std::string in = box.write("lib.inf", librarybook().bytes());
  IpfdocRun r = ipfdoc(box, {"toc", "-o", box.path("toc.txt"), in});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(box.read("toc.txt").substr(0, 9), "1  Intro\n");
}

TEST(CodePage, OneKnownCharacterEach) {
  struct Case {
    int page;
    std::string stored;
    std::string utf8;
  } cases[] = {
      {437, "\x9B", "¢"},
      {850, "\x81", "ü"},
      {852, "\xA5", "ą"},
      {855, "\xE7", "у"},
      {857, "\x8D", "ı"},
      {860, "\x86", "Á"},
      {861, "\x8B", "Ð"},
      {862, "\x80", "א"},
      {863, "\x84", "Â"},
      {865, "\x9B", "ø"},
      {866, "\x80", "А"},
      {869, "\xA7", "Δ"},
      {874, "\xA1", "ก"},
      {932, "\x82\xA0", "あ"},
      {942, "\x82\xA0", "あ"},
      {949, "\xB0\xA1", "가"},
      {950, "\xA4\x40", "一"},
      {1386, "\xB0\xA1", "啊"},
      {850,
       "a\x07"
       "b\x10\x1E\x1F\x7F",
       "a•b►▲▼⌂"},
      {850, "tab\there\r\n", "tab\there\n"},
  };
  // The rows with control bytes show the split: 0x07 or 0x1E become glyphs, while tab and LF pass
  // through and CR is dropped. In the row for page 950 the second byte is 0x40, an ASCII "@", so a
  // lead byte must take its trail byte with it.
  for (const Case& c : cases) {
    auto page = ipfdoc::CodePage::open(c.page);
    // ASSERT, not EXPECT, because the next line dereferences the page; a null one ends the test
    // here.
    ASSERT_NE(page, nullptr) << c.page;
    EXPECT_EQ(page->utf8(reinterpret_cast<const uint8_t*>(c.stored.data()), c.stored.size()), c.utf8)
        << c.page;
  }
  EXPECT_EQ(ipfdoc::CodePage::open(12345), nullptr);
}

// Where the systems' converters differ (Windows' tables and iconv's), a
// book reads the same: IBM's own characters of 864 and 943 (and its
// controls), the user-defined areas that are characters (932, 950's
// C6A1-C8FE) and those that are not (950's 8140: U+FFFD, then '@' read
// anew), an invalid lead byte before a control.
TEST(CodePage, SameOnEverySystem) {
  struct Case {
    int page;
    std::string stored;
    std::string utf8;
  } cases[] = {
      {864, "%", "\u066A"},
      {943, "\x1A\x1C\x7F", "∟⌂→"},
      {942, "\x81\x5C\x81\x60\x81\x61\x81\x7C", "—〜‖−"},
      {943, "\xEE\xFA\xFA\x55", "¦¦"},
      {943,
       "\x81\x1A"
       "A",
       "\uFFFD∟A"},
      {932, "\xF0\x40", "\uE000"},
      {950, "\xC6\xA1", "\uF6B1"},
      {950, "\x81\x40", "\uFFFD@"},
      {1386, "\xA1\x41", "\uFFFDA"},
      {949,
       "\xC9\xA1"
       "A",
       "\uFFFD좥"},
  };
  for (const Case& c : cases) {
    auto page = ipfdoc::CodePage::open(c.page);
    ASSERT_NE(page, nullptr) << c.page;
    EXPECT_EQ(page->utf8(reinterpret_cast<const uint8_t*>(c.stored.data()), c.stored.size()), c.utf8)
        << c.page << " " << c.utf8;
  }
}

TEST(Json, Strings) {
  EXPECT_EQ(ipfdoc::jsonstring("a\"b\\c\nd\x01"), "\"a\\\"b\\\\c\\nd\\u0001\"");
  EXPECT_EQ(ipfdoc::jsonstring("Grüße"), "\"Grüße\"");
}

}  // namespace
}  // namespace ipftest

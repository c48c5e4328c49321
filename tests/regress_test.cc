// What people read, pinned: each case is a small built book that shows one
// behaviour of the layout, and tests/regress/NAME.text and NAME.html hold
// what `ipfdoc text` and the book's first web page must say. The test
// shows the differences; IPF_REGRESS_ACCEPT=1 (make regress-accept) writes
// the files anew, to be read in the diff before they are committed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "builder/picturebuilder.h"
#include "tests/support/run.h"

namespace ipftest {
namespace {

// An unreadable file gives the empty string, so a case whose golden file does not exist yet shows
// up as a plain difference. Binary mode keeps CR and LF bytes as they are.
std::string slurp(const std::string& path) {
  std::string s;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}

// Compares `got` with the golden file, or writes it when accepting.
void golden(const std::string& name, const std::string& got) {
  const std::string path = IPF_SOURCE "/tests/regress/" + name;
  const char* accept = std::getenv("IPF_REGRESS_ACCEPT");
  if (accept && *accept == '1') {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // A failed ASSERT returns from golden() alone; the calling test goes on.
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(got.data(), 1, got.size(), f);
    std::fclose(f);
    return;
  }
  EXPECT_EQ(got, slurp(path)) << name << " (make regress-accept writes it anew)";
}

// The part of a page that the book's text makes.
std::string mainpart(const std::string& page) {
  // The closing tag has 7 characters, so adding 8 also takes in the character after it. A page
  // without one of the tags comes back whole, and the comparison then shows all of it.
  size_t from = page.find("<main>"), to = page.find("</main>");
  return from == std::string::npos || to == std::string::npos ? page : page.substr(from, to + 8 - from);
}

// A picture of w×h pixels, all of one colour.
uint32_t picture(BookBuilder& b, uint32_t w, uint32_t h) { return b.picture(bitmap(blackandwhite(w, h))); }

// Builds a seven-byte escape: its length with that byte counted in, type, flags, then the offset,
// low byte first. An offset of 0x1234 ends in 0x34, 0x12, 0, 0.
ByteString le32(uint8_t type, uint8_t flags, uint32_t at) {
  return {7, type, flags, uint8_t(at), uint8_t(at >> 8), uint8_t(at >> 16), uint8_t(at >> 24)};
}

struct Case {
  const char* name;
  std::function<void(BookBuilder&)> build;  // heading 1 is the one shown
};

// A new entry needs its two golden files, named after it, before it can pass. In the escapes the
// first byte is the length of the whole escape, itself included: {3, 0x12, 12} is three bytes.
const Case kCases[] = {
    {"example-glued-run",
     [](BookBuilder& b) {
       // Spaces in the monospaced run are spelled out with blank(); x, = and 1; have none between
       // them, which pins how such neighbours are joined.
       TextBuilder t = b.text();
       t.say("The call:")
           .monoon()
           .say("x")
           .say("=")
           .say("1;")
           .blank()
           .say("/*")
           .blank()
           .say("set")
           .blank()
           .say("*/");
       t.br().say("rc").blank().say("=").blank().say("DosOpen(").say("a").say(",").br().monooff().para();
       t.say("and").toggle().say("WM_").toggle().say("COMMAND").say("glued.");
       b.heading(1, "Example", t);
     }},
    {"definition-list",
     [](BookBuilder& b) {
       TextBuilder t = b.text();
       // At 53 characters the first meaning cannot fit the 40 columns of the text run.
       // LongerTermName, with 14 characters, exceeds the 12 in the escape after it, while Term
       // does not.
       t.say("Term").escape({3, 0x12, 12}).say("What the term means, at some length so that it wraps.");
       t.escape({3, 0x11, 0})
           .say("LongerTermName")
           .escape({3, 0x12, 12})
           .say("Its meaning.")
           .escape({3, 0x02, 0});
       t.para();
       b.heading(1, "Definitions", t);
     }},
    {"list-bullets",
     [](BookBuilder& b) {
       TextBuilder t = b.text();
       t.say("Steps:").para();
       // An item of 17 characters fits the 40 columns and one of 51 does not, so a continuation
       // line is pinned too.
       for (const char* item : {"first thing to do", "second thing, which is long enough to wrap the line"}) {
         t.escape({3, 0x02, 0}).toggle().say("o").escape({3, 0x02, 2}).toggle().say(item).br();
       }
       t.escape({3, 0x02, 0}).para();
       b.heading(1, "List", t);
     }},
    {"colour-span",
     [](BookBuilder& b) {
       TextBuilder t = b.text();
       t.say("Plain").escape({3, 0x13, 2}).say("red warning").escape({3, 0x13, 0}).say("and");
       t.escape({3, 0x14, 6}).say("on yellow").escape({3, 0x14, 0}).escape({3, 0x0D, 1}).say("blue");
       t.escape({3, 0x0D, 0}).say("end.").para();
       b.heading(1, "Colours", t);
     }},
    {"emphasis",
     [](BookBuilder& b) {
       TextBuilder t = b.text();
       t.say("a").escape({3, 0x04, 1}).say("italic").escape({3, 0x04, 2}).say("bold").escape({3, 0x04, 4});
       t.say("underlined").escape({3, 0x04, 0}).say("plain.").para();
       b.heading(1, "Emphasis", t);
     }},
    {"runin-picture",
     [](BookBuilder& b) {
       uint32_t at = picture(b, 24, 24);
       TextBuilder t = b.text();
       t.say("A picture within the");
       // The flags byte sets the picture cases apart: 0x10 here, 0x04 and 0x02 in the next case,
       // 0x01 inside a link.
       ByteString e = le32(0x0E, 0x10, at);
       t.escape({e[0], e[1], e[2], e[3], e[4], e[5], e[6]});
       t.say("text of a sentence.").para();
       b.heading(1, "Run-in picture", t);
     }},
    {"centred-picture",
     [](BookBuilder& b) {
       uint32_t centred = picture(b, 16, 8), right = picture(b, 8, 8);
       TextBuilder t = b.text();
       t.say("Above.").para();
       ByteString e = le32(0x0E, 0x04, centred);
       t.escape({e[0], e[1], e[2], e[3], e[4], e[5], e[6]});
       e = le32(0x0E, 0x02, right);
       t.escape({e[0], e[1], e[2], e[3], e[4], e[5], e[6]});
       t.say("Below.").para();
       b.heading(1, "Placed pictures", t);
     }},
    {"picture-link",
     [](BookBuilder& b) {
       uint32_t at = picture(b, 8, 8);
       TextBuilder t = b.text();
       // link() counts headings from 0, so 1 is the second one added, Target. The link stays open
       // over the picture until the escape {2, 0x08}.
       t.say("Select").link(1);
       ByteString e = le32(0x0E, 0x01, at);
       t.escape({e[0], e[1], e[2], e[3], e[4], e[5], e[6]});
       t.escape({2, 0x08}).say("to go on.").para();
       b.heading(1, "Picture link", t);
       TextBuilder u = b.text();
       u.say("Where it leads.").para();
       b.heading(2, "Target", u);
     }},
    {"centre-line",
     [](BookBuilder& b) {
       TextBuilder t = b.text();
       t.say("Before the title").code(0xFB).say("Centred").br().say("after it.").para();
       b.heading(1, "Centred line", t);
     }},
    {"right-margin",
     [](BookBuilder& b) {
       TextBuilder t = b.text();
       t.escape({3, 0x03, 20}).say("A paragraph with a wide right margin, which wraps well before the edge.");
       // The margin goes back to 0 only after para(), so the second paragraph shows whether the
       // old value lingers.
       t.para().escape({3, 0x03, 0}).say("Back to the full width.").para();
       b.heading(1, "Right margin", t);
     }},
    {"hidden-text",
     [](BookBuilder& b) {
       TextBuilder t = b.text();
       t.say("Always.").escape({5, 0x17, 'K', 'E', 'Y'}).say("Only when asked.").escape({2, 0x18});
       t.say("Always again.").para();
       b.heading(1, "Hidden text", t);
     }},
    {"app-window",
     [](BookBuilder& b) {
       TextBuilder t = b.text();
       // Both strings carry a length that counts itself: 8 for the 7 letters of IPFMain, 4 for the
       // 3 of ipf.
       t.escape({20, 0x21, 0, 0x0d, 1, 0, 8, 'I', 'P', 'F', 'M', 'a', 'i', 'n', 4, 'i', 'p', 'f', 0, 0});
       b.heading(1, "Application window", t);
     }},
    {"link-across-sections",
     [](BookBuilder& b) {
       // The link opens in one section and closes in the next, so its state has to survive the
       // change of section within a heading.
       uint16_t first = b.section(b.text().say("See").link(1));
       uint16_t second = b.section(b.text().say("Add Tool").escape({2, 0x08}).say("for more.").para());
       b.heading(1, "Two sections", {first, second});
       b.heading(2, "Add Tool", b.text().say("The tool.").para());
     }},
    {"auto-opened-heading",
     [](BookBuilder& b) {
       b.heading(1, "Function", b.text().say("Syntax follows.").para().link(1, 0x40));
       b.heading(2, "Syntax", b.text().monoon().say("f(x);").br().monooff().para());
     }},
    {"unknown-word",
     [](BookBuilder& b) {
       TextBuilder t = b.text();
       // 0xF0 is 240, below the control codes that start at 0xFA and far past the few words of
       // this section, so no word belongs to it.
       t.say("one").code(0xF0).say("two").para();
       b.heading(1, "Unknown word", t);
     }},
    {"unwrapped-centred",
     [](BookBuilder& b) {
       TextBuilder t = b.text();
       t.escape({3, 0x1A, 4}).say("Title").br().say("a b").br().escape({2, 0x1B}).say("x").para();
       b.heading(1, "Unwrapped", t);
     }},
};

TEST(Regress, BuiltBooks) {
  for (const Case& c : kCases) {
    BookBuilder b;
    b.codepage = 850;
    c.build(b);
    Sandbox box;
    box.write("in.inf", b.bytes());
    IpfdocRun text = ipfdoc(box, {"text", "-w", "40", box.path("in.inf")});
    golden(std::string(c.name) + ".text", text.out);
    IpfdocRun html = ipfdoc(box, {"html", "-o", box.path("site"), box.path("in.inf")});
    // Without a page there is nothing to compare, so a failed html run ends the test and the cases
    // after it do not run.
    ASSERT_EQ(html.status, 0) << c.name << ": " << html.err;
    // The input in.inf gets the folder in_inf. Only the main part is pinned, so changes around it
    // leave the golden files alone.
    golden(std::string(c.name) + ".html", mainpart(box.read("site/in_inf/h1.html")));
  }
}

TEST(Regress, Sample) {
  Sandbox box;
  // No -w is given, so this golden file also depends on the default width.
  IpfdocRun text = ipfdoc(box, {"text", IPF_SOURCE "/samples/sample.inf"});
  EXPECT_EQ(text.status, 0) << text.err;
  golden("sample.text", text.out);
}

}  // namespace
}  // namespace ipftest

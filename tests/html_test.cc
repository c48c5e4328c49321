// ipfdoc html and ipfdoc images: the site's files and links, the layout as
// HTML, pictures, and input that tries to escape the text or the folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "builder/picturebuilder.h"
#include "tests/support/run.h"

namespace ipftest {
namespace {

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// Every file under `dir`, as paths relative to it.
void listfiles(const std::string& dir, const std::string& rel, std::vector<std::string>& out) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::u8path(dir + "/" + rel), ec)) {
    std::string name = e.path().filename().u8string();
    std::string path = rel.empty() ? name : rel + "/" + name;
    if (e.is_directory() && !e.is_symlink())
      listfiles(dir, path, out);
    else
      out.push_back(path);
  }
}

// "a/../b/./c" as "b/c"; a path that climbs out of the folder keeps its
// "..", which names no file of the list.
std::string normalize(const std::string& path) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t slash; from <= path.size(); from = slash + 1) {
    slash = path.find('/', from);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(from, slash - from);
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..")
        parts.pop_back();
      else
        parts.push_back(part);
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
  }
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

// The values of every href and src attribute of a page.
std::vector<std::string> attributes(const std::string& page) {
  std::vector<std::string> out;
  for (const char* name : {" href=\"", " src=\""})
    for (size_t at = page.find(name); at != std::string::npos; at = page.find(name, at + 1)) {
      size_t from = at + std::strlen(name), end = page.find('"', from);
      out.push_back(page.substr(from, end - from));
    }
  return out;
}

// The links of every page under `dir` that lead nowhere: a file that is not
// there, or an anchor that its page does not have.
std::vector<std::string> brokenlinks(const Sandbox& box, const std::string& dir) {
  std::vector<std::string> files, broken;
  listfiles(box.path(dir), "", files);
  std::set<std::string> have(files.begin(), files.end());
  for (const std::string& f : files) {
    if (f.size() < 5 || f.compare(f.size() - 5, 5, ".html") != 0) continue;
    std::string page = box.read(dir + "/" + f);
    std::string folder = f.find('/') == std::string::npos ? "" : f.substr(0, f.rfind('/') + 1);
    for (const std::string& link : attributes(page)) {
      std::string target = link, anchor;
      if (target.find('#') != std::string::npos) {
        anchor = target.substr(target.find('#') + 1);
        target = target.substr(0, target.find('#'));
      }
      std::string path = target.empty() ? f : normalize(folder + target);
      if (!have.count(path)) {
        broken.push_back(f + " -> " + link);
        continue;
      }
      if (!anchor.empty() && !contains(box.read(dir + "/" + path), "id=\"" + anchor + "\""))
        broken.push_back(f + " -> " + link + " (no anchor)");
    }
  }
  return broken;
}

// Two books that link into each other, with a picture, a footnote, a
// panel-number link and text that tries to be markup.
struct Library {
  BookBuilder guide, ref;
  Library() {
    guide.booktitle = "The <b>Guide</b>";
    guide.externalbooks = {"\\OS2\\BOOK\\REF.INF", "MISSING.INF"};
    ipfbuild::Bitmap pic;
    pic.width = 3;
    pic.height = 2;
    pic.bpp = 8;
    pic.palette = {{255, 0, 0}, {0, 0, 255}};
    pic.rows = {0, 1, 0, 0, 1, 0, 1, 0};
    pic.coding = ipfbuild::Coding::Lzw;
    uint32_t at = guide.picture(ipfbuild::bitmap(pic));
    uint8_t o0 = uint8_t(at), o1 = uint8_t(at >> 8);
    TextBuilder t = guide.text().say("Read");
    t.escape({4, 0x05, 1, 0}).say("the details").escape({2, 0x08});
    t.say("and").escape({4, 0x1D, 7, 0}).say("panel seven").escape({2, 0x08});
    t.say("and").escape({4, 0x07, 4, 0}).say("a note").escape({2, 0x08}).para();
    t.escape({7, 0x1F, 0, 3, 'o', 'n', 'e'}).say("the reference").escape({2, 0x08});
    t.escape({7, 0x1F, 1, 3, 't', 'w', 'o'}).say("elsewhere").escape({2, 0x08}).para();
    t.say("<script>alert(\"x\")</script> & 'so'").para();
    t.escape({7, 0x0E, 0x04, o0, o1, 0, 0}).escape({7, 0x0E, 0x10, o0, o1, 0, 0});
    guide.heading(1, "Start <here>", t);
    guide.heading(2, "Details", guide.text().say("More text."));
    // A sub-heading too long to share its parent's page.
    guide.heading(1, "Part two", guide.text().say("Intro"));
    TextBuilder long_ = guide.text();
    for (int k = 0; k < 17000; ++k) long_.say("x");
    guide.heading(2, "Long", long_);
    guide.headings.push_back(HeadingSpec{0x00, {}, {guide.section(guide.text().say("Noted."))}, "", {}});
    guide.panels = {{7, 1}};
    ref.booktitle = "Reference";
    ref.dictionary = {"one"};
    ref.heading(1, "First", ref.text().say("alpha"));
    ref.heading(1, "Second", ref.text().say("beta"));
    ref.headings[1].sections.clear();
  }
};

TEST(Html, ALibraryWithEveryLinkResolved) {
  Sandbox box;
  Library lib;
  // The reference names its heading 2 "one" in the panel-name table: the
  // builder has no such table, so the link resolves to the book's contents.
  std::string guide = box.write("guide.inf", lib.guide.bytes());
  std::string ref = box.write("REF.INF", lib.ref.bytes());
  IpfdocRun r = ipfdoc(box, {"html", "-o", box.path("site"), guide, ref});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Heading 2 shares the page of heading 1; 4 is too long to share the
  // page of 3; the footnote 5 has its own.
  for (const char* f :
       {"site/index.html", "site/search.html", "site/search.js", "site/search-index.js", "site/ipfdoc.css",
        "site/icon.png", "site/guide_inf/index.html", "site/guide_inf/h1.html", "site/guide_inf/h3.html",
        "site/guide_inf/h4.html", "site/guide_inf/h5.html", "site/REF_INF/h2.html",
        "site/guide_inf/images/00000000.png"})
    EXPECT_TRUE(box.exists(f)) << f;
  EXPECT_FALSE(box.exists("site/guide_inf/h2.html"));
  EXPECT_EQ(brokenlinks(box, "site"), std::vector<std::string>());

  std::string page = box.read("site/guide_inf/h1.html");
  for (const char* want : {
           "<h1 id=\"h1\">1  Start &lt;here&gt;</h1>",
           "<h2 id=\"h2\">2  Details</h2>",
           "<a href=\"h1.html#h2\">the details</a>",
           "<a href=\"h1.html#h2\">panel seven</a>",
           // The footnote opens in place, its page kept.
           "<button type=\"button\" class=\"fn\" popovertarget=\"fn5\">a note</button>",
           "<aside class=\"popup\" id=\"fn5\" popover=\"\">\n<p class=\"opened\"><a href=\"h5.html\">",
           "<a href=\"../REF_INF/index.html\">the reference</a>",
           "elsewhere <span class=\"book\">(MISSING.INF)</span>",
           "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; &#39;so&#39;",
           "<div class=\"pic c\"><img src=\"images/00000000.png\" width=\"3\" height=\"2\" "
           "alt=\"Start &lt;here&gt;\"/></div>",
           "<span class=\"pic\"><img src=\"images/00000000.png\"",
           "<a rel=\"next\" href=\"h3.html\">Next</a>",
           "<a href=\"index.html\">The &lt;b&gt;Guide&lt;/b&gt;</a>",
       })
    EXPECT_TRUE(contains(page, want)) << want << "\n" << page;
  EXPECT_FALSE(contains(page, "<script>"));
  // A page of its own lists its sub-headings; the sub-heading's page has
  // the heading path and the way up and back.
  EXPECT_TRUE(contains(box.read("site/guide_inf/h3.html"), "<li><a href=\"h4.html\">4  Long</a></li>"));
  std::string sub = box.read("site/guide_inf/h4.html");
  EXPECT_TRUE(contains(sub, "<a href=\"h3.html\">3  Part two</a></nav>")) << sub.substr(0, 800);
  EXPECT_TRUE(
      contains(sub, "<a rel=\"prev\" href=\"h3.html\">Previous</a><a rel=\"up\" href=\"h3.html\">Up</a>"));
  // Contents: a tree of details; the footnote is not in it.
  std::string contents = box.read("site/guide_inf/index.html");
  EXPECT_TRUE(contains(
      contents,
      "<li><details open=\"open\"><summary><a href=\"h1.html\">1  Start &lt;here&gt;</a></summary><ul>\n"
      "<li><a href=\"h1.html#h2\">2  Details</a></li>\n</ul></details></li>"))
      << contents;
  EXPECT_FALSE(contains(contents, "h5.html"));
  // The word index: words of the text and of titles, to each book's
  // headings, and the page of each heading; a script per book, each on
  // the search page.
  std::string index = box.read("site/guide_inf/words.js") + box.read("site/REF_INF/words.js");
  const std::string search = box.read("site/search.html");
  EXPECT_TRUE(
      contains(search,
               "<script src=\"search-index.js\"></script>\n<script src=\"guide_inf/words.js\"></script>\n"
               "<script src=\"REF_INF/words.js\"></script>\n<script src=\"search.js\"></script>"))
      << search;
  EXPECT_TRUE(contains(index, "\"details\": [0,1]")) << index.substr(0, 2000);
  EXPECT_TRUE(contains(index, "\"alpha\": [0]")) << index.substr(0, 2000);
  EXPECT_TRUE(contains(index, "\"pages\": [0,0,2,3,4]"));
  EXPECT_TRUE(contains(index, "\\u003chere>")) << index.substr(0, 2000);
  EXPECT_FALSE(contains(index, "<"));
}

// A picture that cannot be decoded: a placeholder and one warning, however
// often it is placed; the rest of the book is still written.
TEST(Html, DamagedPictureIsAPlaceholderAndOneWarning) {
  Sandbox box;
  BookBuilder b;
  uint32_t at = b.picture({'b', 'M', 0, 0});
  TextBuilder t = b.text().say("before");
  t.escape({7, 0x0E, 0, uint8_t(at), 0, 0, 0}).escape({7, 0x0E, 0, uint8_t(at), 0, 0, 0}).say("after");
  b.heading(1, "One", t);
  std::string in = box.write("b.inf", b.bytes());
  IpfdocRun r = ipfdoc(box, {"html", "-o", box.path("site"), in});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_TRUE(contains(r.err, "picture at offset 0")) << r.err;
  std::string page = box.read("site/b_inf/h1.html");
  EXPECT_TRUE(contains(page, "<span class=\"nopic\">[picture]</span>"));
  EXPECT_TRUE(contains(page, "after"));

  IpfdocRun i = ipfdoc(box, {"images", "-o", box.path("pics"), in});
  EXPECT_EQ(i.status, 2);
  EXPECT_EQ(i.out, "");
  EXPECT_TRUE(contains(i.err, "picture at offset 0"));
}

TEST(Html, ImagesListsEachPictureOnce) {
  Sandbox box;
  BookBuilder b;
  ipfbuild::Bitmap s = ipfbuild::blackandwhite(2, 2);
  s.rows = {0x40, 0, 0, 0, 0x80, 0, 0, 0};
  s.coding = ipfbuild::Coding::RunLength;
  s.array = true;
  uint32_t first = b.picture(ipfbuild::bitmap(s));
  s.bpp = 24;
  s.rows = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  uint32_t second = b.picture(ipfbuild::bitmap(s));
  TextBuilder t = b.text();
  for (uint32_t at : {first, second, first})
    t.escape({8, 0x0F, 0x00, 0x01, uint8_t(at), uint8_t(at >> 8), 0, 0});
  b.heading(1, "Pictures", t);
  std::string in = box.write("p.inf", b.bytes());
  IpfdocRun r = ipfdoc(box, {"images", "-o", box.path("pics"), in});
  EXPECT_EQ(r.status, 0) << r.err;
  char want[200];
  std::snprintf(want, sizeof want, "0 2x2 1 %s/00000000.png\n%u 2x2 24 %s/%08x.png\n",
                box.path("pics").c_str(), second, box.path("pics").c_str(), second);
  EXPECT_EQ(r.out, want);
  // A PNG: its signature and its size in the IHDR chunk.
  std::string png = box.read("pics/00000000.png");
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_EQ(png.substr(16, 8), std::string("\0\0\0\2\0\0\0\2", 8));
}

// The export never writes through a symbolic link it finds in the folder,
// and names its folders from file names reduced to safe characters.
TEST(Html, WritesStayInsideTheFolder) {
  Sandbox box;
  BookBuilder b;
  b.heading(1, "../../escape", b.text().say("text"));
  std::string in = box.write("a b;..inf", b.bytes());
  ASSERT_TRUE(std::filesystem::create_directories(box.path("site/a_b___inf")));
  box.write("outside.txt", std::string("keep"));
  if (!makelink(box.path("outside.txt"), box.path("site/a_b___inf/h1.html"))) GTEST_SKIP() << "no links";
  IpfdocRun r = ipfdoc(box, {"html", "-o", box.path("site"), in});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(contains(r.err, "h1.html")) << r.err;
  EXPECT_EQ(box.read("outside.txt"), "keep");

  // A book folder that is a link elsewhere is not used.
  Sandbox box2;
  std::string in2 = box2.write("x.inf", b.bytes());
  ASSERT_TRUE(std::filesystem::create_directory(box2.path("site")));
  ASSERT_TRUE(std::filesystem::create_directory(box2.path("elsewhere")));
  ASSERT_TRUE(makelink(box2.path("elsewhere"), box2.path("site/x_inf")));
  IpfdocRun r2 = ipfdoc(box2, {"html", "-o", box2.path("site"), in2});
  EXPECT_EQ(r2.status, 2);
  EXPECT_FALSE(box2.exists("elsewhere/h1.html"));
}

// The layout as HTML: emphasis, a monospace font, an example, centred
// text, a definition-list column, unwrapped lines, and margins moved
// after a block's text.
TEST(Html, LayoutEscapesBecomeMarkup) {
  Sandbox box;
  BookBuilder b;
  b.fonts = {{"Helv", 10, 0, 850}, {"Courier", 10, 0, 850}};
  TextBuilder t = b.text();
  t.escape({3, 0x04, 2})
      .say("bold")
      .escape({3, 0x04, 5})
      .say("it-under")
      .escape({3, 0x04, 0})
      .say("plain")
      .para();
  t.escape({3, 0x19, 1}).say("mono").escape({3, 0x19, 0}).say("prop").para();
  t.monoon().say("x").blank().blank().say("=").blank().say("1").br().say("y").monooff().para();
  t.code(0xFB).say("Centred").para();
  t.say("term").escape({3, 0x12, 10}).say("description").para();
  t.escape({3, 0x1A, 4}).say("kept").br().say("lines").escape({2, 0x1B}).para();
  // A definition's paragraph, the margin put back before it ends: its
  // lines wrap at the definition's margin. With text after the escape
  // they wrap at the new one.
  t.escape({3, 0x02, 0}).say("Term").br().escape({3, 0x02, 5}).say("Definition").escape({3, 0x02, 0}).para();
  t.escape({3, 0x02, 5}).say("first").escape({3, 0x02, 2}).say("more").para();
  b.heading(1, "Layout", t);
  std::string in = box.write("l.inf", b.bytes());
  IpfdocRun r = ipfdoc(box, {"html", "-o", box.path("site"), in});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string page = box.read("site/l_inf/h1.html");
  for (const char* want : {
           "<b>bold</b> <i><u>it-under</u></i> plain",
           "<code>mono</code> prop",
           "<pre class=\"x\">x  = 1\ny</pre>",
           "<div class=\"p g c\">Centred</div>",
           "<span class=\"col t\" style=\"min-width:calc(10*var(--u))\">term</span>description",
           "<pre class=\"u\" "
           "style=\"margin-inline-start:calc(10*var(--u));text-align:center\">kept\nlines</pre>",
           "<div class=\"p g\">Term</div>\n<div class=\"p\" "
           "style=\"padding-inline-start:calc(5*var(--u))\">Definition</div>",
           "<div class=\"p g\" "
           "style=\"padding-inline-start:calc(2*var(--u));text-indent:calc(3*var(--u))\">first more</div>",
       })
    EXPECT_TRUE(contains(page, want)) << want << "\n" << page;
}

// Every page of the bundled sample and of a real book with pictures is
// well-formed XML (the pages are written as XHTML-compatible HTML), when
// xmllint is at hand.
TEST(Html, PagesAreWellFormed) {
  if (std::system("xmllint --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xmllint";
  Sandbox box;
  std::vector<std::string> books = {IPF_SOURCE "/samples/sample.inf"};
  std::string real = IPF_CORPUS "/real/DEV-SAMPLES-EDM2-Vol2_Issue3__EDMI2-3.INF";
  if (std::filesystem::exists(real)) books.push_back(real);
  std::vector<std::string> args = {"html", "-o", box.path("site")};
  args.insert(args.end(), books.begin(), books.end());
  IpfdocRun r = ipfdoc(box, args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(brokenlinks(box, "site"), std::vector<std::string>());
  std::string cmd = "find '" + box.path("site") + "' -name '*.html' -print0 | xargs -0 xmllint --noout 2>&1";
  std::FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0) << out;
  EXPECT_EQ(out, "");
}

// A link that opens by itself shows its heading in place, under its title;
// a heading already shown there, or one that would open its opener again,
// is a link.
TEST(Html, LinksThatOpenByThemselvesShowTheirHeading) {
  Sandbox box;
  BookBuilder b;
  TextBuilder t = b.text().say("Function");
  t.escape({6, 0x05, 1, 0, 0x40, 0}).escape({6, 0x05, 1, 0, 0x40, 0}).say("after");
  b.heading(1, "Main", t);
  TextBuilder syntax = b.text().say("The syntax.");
  syntax.escape({6, 0x05, 0, 0, 0x40, 0});
  b.heading(1, "Syntax", syntax);
  std::string in = box.write("a.inf", b.bytes());
  IpfdocRun r = ipfdoc(box, {"html", "-o", box.path("site"), in});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string page = box.read("site/a_inf/h1.html");
  EXPECT_TRUE(contains(page,
                       "<div class=\"opened\">\n<p class=\"opened\"><a href=\"h2.html\">2  Syntax</a></p>\n"
                       "<div class=\"p\">The syntax.</div>\n"
                       "<div class=\"p g auto\"><a href=\"h1.html\">1  Main</a></div>\n</div>\n"))
      << page;
  EXPECT_TRUE(contains(
      page, "<div class=\"p g auto\"><a href=\"h2.html\">2  Syntax</a></div>\n<div class=\"p g\">after"))
      << page;
}

// The whole book on one page shows each heading once: one that an
// automatic link opens is shown where it is opened, and its own place
// says so.
TEST(Html, WholeBookShowsEachHeadingOnce) {
  Sandbox box;
  BookBuilder b;
  b.heading(1, "Function", b.text().say("Calls").escape({6, 0x05, 1, 0, 0x40, 0}));
  b.heading(2, "Syntax", b.text().say("f(x);"));
  b.heading(1, "Other", b.text().say("More."));
  IpfdocRun r = ipfdoc(box, {"html", "-o", box.path("site"), box.write("a.inf", b.bytes())});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string all = box.read("site/a_inf/all.html");
  EXPECT_EQ(all.find("f(x);"), all.rfind("f(x);")) << all;
  EXPECT_TRUE(contains(all,
                       "<h3 id=\"h2\">2  Syntax</h3>\n<p class=\"shownin\">Shown in place in <a "
                       "href=\"#h1\">1  Function</a>.</p>"))
      << all;
  EXPECT_TRUE(contains(all, "<a href=\"#h2\">2  Syntax</a>")) << all;
}

// Previous and next go through the pages that show a heading of the
// contents: a hidden heading's page is on the way when it holds a shown
// sub-heading, and has the way itself; a hidden page alone has neither.
TEST(Html, PreviousAndNextSkipHiddenPages) {
  Sandbox box;
  BookBuilder b;
  b.heading(1, "A", b.text().say("a"));
  b.headings.push_back(HeadingSpec{0x41, {}, {b.section(b.text().say("b"))}, "B", {}});
  b.heading(2, "C", b.text().say("c"));
  b.headings.push_back(HeadingSpec{0x41, {}, {b.section(b.text().say("d"))}, "D", {}});
  b.heading(1, "E", b.text().say("e"));
  IpfdocRun r = ipfdoc(box, {"html", "-o", box.path("site"), box.write("a.inf", b.bytes())});
  ASSERT_EQ(r.status, 0) << r.err;
  struct Way {
    const char* page;
    const char* prev;  // "" for none
    const char* next;
  } ways[] = {{"h1.html", "", "h2.html"},
              {"h2.html", "h1.html", "h5.html"},
              {"h4.html", "", ""},
              {"h5.html", "h2.html", ""}};
  for (const Way& w : ways) {
    const std::string page = box.read(std::string("site/a_inf/") + w.page);
    auto link = [&](const std::string& rel) {
      const size_t at = page.find("rel=\"" + rel + "\" href=\"");
      if (at == std::string::npos) return std::string();
      const size_t from = at + rel.size() + 13;
      return page.substr(from, page.find('"', from) - from);
    };
    EXPECT_EQ(link("prev"), w.prev) << w.page;
    EXPECT_EQ(link("next"), w.next) << w.page;
  }
  EXPECT_TRUE(contains(box.read("site/a_inf/h2.html"), "data-at=\"h2.html#h3\""));
  const std::string toc = box.read("site/a_inf/toc.js");
  EXPECT_TRUE(contains(toc, "\"h2.html#h3\"") && !contains(toc, "\"B\"") && !contains(toc, "4  D")) << toc;
}

// The web search's index and texts: the text of a heading cut at 64 KB
// ends on a whole character; a book whose headings repeat its text far
// beyond its size gets an index within a budget, a message and status 2.
TEST(Html, SearchIndexWithinItsBounds) {
  Sandbox box;
  BookBuilder cut;
  TextBuilder e = cut.text();
  for (int k = 0; k < 40000; ++k) e.say("\x82");  // é, 2 bytes in UTF-8, 40000 times
  cut.heading(1, "Long", e);
  IpfdocRun r = ipfdoc(box, {"html", "-o", box.path("site"), box.write("cut.inf", cut.bytes())});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = box.read("site/cut_inf/text.js");
  const size_t end = text.find("\"], \"cut\": [0]}");
  ASSERT_NE(end, std::string::npos) << text.substr(text.size() - 200);
  EXPECT_EQ(text.substr(end - 3, 3), " \xc3\xa9");

  BookBuilder many;  // 1200 headings of the same 1200 words: 1.44 million pairs
  std::vector<uint16_t> sections;
  for (int s = 0; s < 5; ++s) {
    TextBuilder words = many.text();
    for (int k = 0; k < 240; ++k) words.say("w" + std::to_string(s * 240 + k));
    sections.push_back(many.section(words));
  }
  for (int k = 0; k < 1200; ++k) many.heading(1, "H", sections);
  const ByteString bytes = many.bytes();
  r = ipfdoc(box, {"html", "-o", box.path("site"), box.write("many.inf", bytes)});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(contains(r.err, "the web search's word index leaves out headings")) << r.err;
  // Within the budget of 4 pairs a byte and a million: about 8 bytes a pair.
  EXPECT_LT(box.read("site/many_inf/words.js").size(), 8 * (4 * bytes.size() + (1u << 20)));
}

// A heading that expands to megabytes is written to its page as it is
// laid out: every word is there, in blocks of at most about a megabyte.
TEST(Html, PageOfAHeadingThatExpandsIsWholeAndWellFormed) {
  BookBuilder b;
  const std::string wide(200, 'w');
  SectionSpec big;
  big.words = {b.word(wide)};
  big.text.assign(700, 0);
  b.sections.push_back(big);
  b.heading(1, "Big", std::vector<uint16_t>(8, 0));
  Sandbox box;
  std::string in = box.write("big.inf", b.bytes());
  IpfdocRun r = ipfdoc(box, {"html", "-o", box.path("site"), in});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string page = box.read("site/big_inf/h1.html");
  size_t words = 0, blocks = 0;
  for (size_t at = page.find(wide); at != std::string::npos; at = page.find(wide, at + wide.size())) ++words;
  for (size_t at = page.find("<div class=\"p\">"); at != std::string::npos;
       at = page.find("<div class=\"p\">", at + 1))
    ++blocks;
  EXPECT_EQ(words, 8u * 700u);
  EXPECT_EQ(blocks, 2u);  // 1.1 MB of text in blocks of about a megabyte
  EXPECT_EQ(page.substr(page.size() - 16), "</body>\n</html>\n");
}

// A site is built up book by book: an export adds its books to those of
// the site, or takes the place of a book of the same name, whose pages of
// an earlier export go.
TEST(Html, LibraryIsBuiltUpBookByBook) {
  Sandbox box;
  BookBuilder one, two, shorter;
  for (int k = 0; k < 3; ++k) one.heading(1, "One " + std::to_string(k), one.text().say("first"));
  two.heading(1, "Two", two.text().say("second"));
  shorter.heading(1, "Shorter", shorter.text().say("third"));
  std::string a = box.write("a.inf", one.bytes()), b = box.write("b.inf", two.bytes());
  ASSERT_EQ(ipfdoc(box, {"html", "-o", box.path("site"), a}).status, 0);
  ASSERT_EQ(ipfdoc(box, {"html", "-o", box.path("site"), b}).status, 0);
  std::string index = box.read("site/index.html"), search = box.read("site/search.html");
  EXPECT_TRUE(contains(index,
                       "<a href=\"a_inf/index.html\">a.inf</a></td><td><a "
                       "href=\"a_inf/book-index.html\">Index</a></td><td>a.inf</td><td>3</td>"))
      << index;
  EXPECT_TRUE(contains(index,
                       "<a href=\"b_inf/index.html\">b.inf</a></td><td><a "
                       "href=\"b_inf/book-index.html\">Index</a></td><td>b.inf</td><td>1</td>"))
      << index;
  EXPECT_TRUE(contains(search, "a_inf/words.js") && contains(search, "b_inf/words.js")) << search;
  EXPECT_TRUE(box.exists("site/a_inf/h3.html"));

  // a.inf again, now of one heading: its third page goes, b.inf stays.
  box.write("a.inf", shorter.bytes());
  ASSERT_EQ(ipfdoc(box, {"html", "-o", box.path("site"), a}).status, 0);
  index = box.read("site/index.html");
  EXPECT_TRUE(contains(index, "a.inf</td><td>1</td>")) << index;
  EXPECT_TRUE(contains(index, "b_inf/index.html")) << index;
  EXPECT_EQ(index.find("a_inf/index.html"), index.rfind("a_inf/index.html"));
  EXPECT_TRUE(box.exists("site/a_inf/h1.html"));
  EXPECT_FALSE(box.exists("site/a_inf/h3.html"));

  // A manifest line that is not the export's own is passed over.
  box.write("site/ipfdoc-books.tsv", box.read("site/ipfdoc-books.tsv") + "../x\tx\t1\tx\nrubbish\n");
  ASSERT_EQ(ipfdoc(box, {"html", "-o", box.path("site"), b}).status, 0);
  EXPECT_FALSE(contains(box.read("site/index.html"), "../x"));
  EXPECT_FALSE(contains(box.read("site/ipfdoc-books.tsv"), "rubbish"));
}

// Pages say the language of the book's code page, so that a browser picks
// fonts for it, and the direction it reads in.
TEST(Html, PagesSayTheLanguageAndDirectionOfTheCodePage) {
  Sandbox box;
  BookBuilder b;
  b.codepage = 942;
  b.heading(1, "One", b.text().say("text"));
  std::string in = box.write("j.inf", b.bytes());
  ASSERT_EQ(ipfdoc(box, {"html", "-o", box.path("site"), in}).status, 0);
  EXPECT_TRUE(contains(box.read("site/j_inf/h1.html"), "lang=\"ja\">"));
  EXPECT_TRUE(contains(box.read("site/index.html"), "lang=\"en\">"));
  // A Western page tells no language: the country does, or nothing.
  for (auto [country, want] :
       {std::pair<uint16_t, std::string>{49, " lang=\"de\">"}, {0, "w3.org/1999/xhtml\">"}}) {
    BookBuilder w;
    w.codepage = 850;
    w.country = country;
    w.heading(1, "One", w.text().say("text"));
    in = box.write("w.inf", w.bytes());
    ASSERT_EQ(ipfdoc(box, {"html", "-o", box.path("site"), in}).status, 0);
    EXPECT_TRUE(contains(box.read("site/w_inf/h1.html"), want)) << country;
  }

  // Hebrew reads from the right, where its indents then go.
  BookBuilder h;
  h.codepage = 862;
  h.heading(1, "One", h.text().escape({3, 0x02, 4}).say("text"));
  in = box.write("h.inf", h.bytes());
  ASSERT_EQ(ipfdoc(box, {"html", "-o", box.path("site"), in}).status, 0);
  std::string page = box.read("site/h_inf/h1.html");
  EXPECT_TRUE(contains(page, "lang=\"he\" dir=\"rtl\">")) << page;
  EXPECT_TRUE(contains(page, "style=\"padding-inline-start:calc(4*var(--u))\">text<")) << page;
}

}  // namespace
}  // namespace ipftest

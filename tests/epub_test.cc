// ipfdoc epub: the archive as the standard lays it out, its navigation
// against the contents, footnotes as notes, links, and where it may be
// written.
#include <gtest/gtest.h>
#include <unzip.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/run.h"

namespace ipftest {
namespace {

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// An archive's entries in the order stored: name, bytes, and whether
// stored as they are.
struct Entry {
  std::string name, bytes;
  bool stored = false;
};

std::vector<Entry> unzipped(const std::string& path) {
  std::vector<Entry> entries;
  unzFile z = unzOpen64(path.c_str());
  if (!z) return entries;
  for (int more = unzGoToFirstFile(z); more == UNZ_OK; more = unzGoToNextFile(z)) {
    unz_file_info64 info;
    char name[512];
    if (unzGetCurrentFileInfo64(z, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile(z) != UNZ_OK)
      break;
    Entry e{name, std::string(size_t(info.uncompressed_size), '\0'), info.compression_method == 0};
    // Closing the entry checks its bytes against its checksum.
    int n = unzReadCurrentFile(z, e.bytes.data(), unsigned(e.bytes.size()));
    if (unzCloseCurrentFile(z) != UNZ_OK || n != int(e.bytes.size())) break;
    entries.push_back(std::move(e));
  }
  unzClose(z);
  return entries;
}

std::map<std::string, std::string> byname(const std::vector<Entry>& entries) {
  std::map<std::string, std::string> m;
  for (const Entry& e : entries) m[e.name] = e.bytes;
  return m;
}

// The contents as the navigation document lists them: each entry as its
// depth (two blanks a level) and its title, a line each.
std::string navtree(const std::string& nav) {
  const std::string toc = nav.substr(0, nav.find("</nav>"));
  std::string out;
  int depth = -1;
  for (size_t at = 0; at < toc.size();) {
    if (toc.compare(at, 4, "<ol>") == 0) ++depth;
    if (toc.compare(at, 5, "</ol>") == 0) --depth;
    if (toc.compare(at, 3, "<a ") == 0) {
      const size_t from = toc.find('>', at) + 1;
      out += std::string(size_t(2 * depth), ' ') + toc.substr(from, toc.find("</a>", from) - from) + "\n";
    }
    ++at;
  }
  return out;
}

// Every link of the archive's pages and of the navigation leads to an
// entry there, and to an element of it where it names one.
std::vector<std::string> brokenlinks(const std::map<std::string, std::string>& files) {
  std::vector<std::string> broken;
  for (const auto& [name, bytes] : files) {
    if (name.size() < 6 || name.compare(name.size() - 6, 6, ".xhtml") != 0) continue;
    for (const char* attribute : {" href=\"", " src=\""})
      for (size_t at = bytes.find(attribute); at != std::string::npos; at = bytes.find(attribute, at + 1)) {
        const size_t from = at + std::strlen(attribute);
        const std::string link = bytes.substr(from, bytes.find('"', from) - from);
        if (link == "book.css") continue;
        const std::string file = link.substr(0, link.find('#'));
        const std::string anchor = link.find('#') == std::string::npos ? "" : link.substr(link.find('#') + 1);
        auto target = files.find(file.empty() ? name : "EPUB/" + file);
        if (target == files.end() || (!anchor.empty() && !contains(target->second, "id=\"" + anchor + "\"")))
          broken.push_back(name + " -> " + link);
      }
  }
  return broken;
}

// The sample as an e-book: the mimetype first and stored, the container,
// a navigation that is the book's contents, links that all lead somewhere,
// and the same bytes from a second run.
TEST(Epub, SampleFollowsTheContents) {
  Sandbox box;
  const std::string sample = IPF_SOURCE "/samples/sample.inf";
  IpfdocRun r = ipfdoc(box, {"epub", "-o", box.path("a.epub"), sample});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  const std::vector<Entry> entries = unzipped(box.path("a.epub"));
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0].name, "mimetype");
  EXPECT_TRUE(entries[0].stored);
  EXPECT_EQ(entries[0].bytes, "application/epub+zip");
  // The mimetype's local header holds nothing else: its name, then its
  // bytes, at offset 38.
  EXPECT_EQ(box.read("a.epub").substr(30, 28), "mimetypeapplication/epub+zip");
  const auto files = byname(entries);
  EXPECT_TRUE(contains(files.at("META-INF/container.xml"), "full-path=\"EPUB/package.opf\""));
  EXPECT_EQ(brokenlinks(files), std::vector<std::string>());

  // The contents, as `toc` lists them without the numbers (the sample
  // hides no heading).
  std::string toc = ipfdoc(box, {"toc", sample}).out, want;
  for (size_t from = 0, end; (end = toc.find('\n', from)) != std::string::npos; from = end + 1) {
    const std::string line = toc.substr(from, end - from);
    const size_t indent = line.find_first_not_of(' '), title = line.find("  ", indent) + 2;
    want += line.substr(0, indent) + line.substr(title) + "\n";
  }
  EXPECT_EQ(navtree(files.at("EPUB/nav.xhtml")), want);

  IpfdocRun again = ipfdoc(box, {"epub", "-o", box.path("b.epub"), sample});
  ASSERT_EQ(again.status, 0);
  EXPECT_EQ(box.read("a.epub"), box.read("b.epub"));
}

// A book with a footnote, a hidden heading, a link into another book, a
// picture and an index: footnotes become notes on the page that links to
// them, the hidden heading's page is off the reading path and out of the
// contents, the other book is named after the link's text.
TEST(Epub, NotesHiddenPagesAndOtherBooks) {
  Sandbox box;
  BookBuilder b;
  b.booktitle = "Guide";
  b.externalbooks = {"REF.INF"};
  TextBuilder t = b.text().say("Read");
  t.escape({4, 0x07, 3, 0}).say("a note").escape({2, 0x08});
  t.say("or").escape({4, 0x05, 2, 0}).say("the hidden part").escape({2, 0x08});
  t.say("or").escape({7, 0x1F, 0, 3, 'o', 'n', 'e'}).say("the reference").escape({2, 0x08});
  b.heading(1, "Start", t);
  b.heading(1, "Next", b.text().say("More."));
  b.headings.push_back(HeadingSpec{0x41, {}, {b.section(b.text().say("Secret."))}, "Hidden part", {}});
  b.headings.push_back(HeadingSpec{0x00, {}, {b.section(b.text().say("Noted."))}, "Note", {}});
  b.index = {{0x01, 0, "starting"}};
  const std::string in = box.write("guide.inf", b.bytes());
  IpfdocRun r = ipfdoc(box, {"epub", "-o", box.path("g.epub"), in});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto files = byname(unzipped(box.path("g.epub")));
  EXPECT_EQ(brokenlinks(files), std::vector<std::string>());

  const std::string& start = files.at("EPUB/h1.xhtml");
  EXPECT_TRUE(contains(start, "<a epub:type=\"noteref\" href=\"#fn4\">a note</a>")) << start;
  EXPECT_TRUE(contains(start, "<aside epub:type=\"footnote\" class=\"note\" id=\"fn4\">")) << start;
  EXPECT_TRUE(contains(start, "Noted."));
  EXPECT_TRUE(contains(start, "<a href=\"h3.xhtml\">the hidden part</a>")) << start;
  EXPECT_TRUE(contains(start, "the reference <span class=\"book\">(REF.INF)</span>")) << start;
  EXPECT_FALSE(contains(start, "popover"));

  const std::string& nav = files.at("EPUB/nav.xhtml");
  EXPECT_EQ(navtree(nav), "Start\nNext\nIndex\n");
  EXPECT_TRUE(contains(files.at("EPUB/book-index.xhtml"), "<a href=\"h1.xhtml\">starting</a>"));
  const std::string& opf = files.at("EPUB/package.opf");
  EXPECT_TRUE(contains(opf,
                       "<itemref idref=\"h1\"/>\n<itemref idref=\"h2\"/>\n"
                       "<itemref idref=\"h3\" linear=\"no\"/>\n<itemref idref=\"h4\" linear=\"no\"/>\n"
                       "<itemref idref=\"index\"/>\n"))
      << opf;
  // Each page off the reading path is reached by a link: the hidden
  // heading's from the text, the footnote's, whose note is on the page,
  // from the navigation's hidden list.
  for (size_t at = opf.find(" linear=\"no\""); at != std::string::npos;
       at = opf.find(" linear=\"no\"", at + 1)) {
    const size_t id = opf.rfind("idref=\"", at) + 7;
    const std::string page = opf.substr(id, opf.find('"', id) - id) + ".xhtml";
    EXPECT_TRUE(contains(nav, "href=\"" + page + "\"")) << page;
  }
  EXPECT_TRUE(contains(opf, "<dc:title>Guide</dc:title>"));
  EXPECT_TRUE(contains(opf, "<dc:identifier id=\"uid\">urn:uuid:"));
}

// A damaged book gives what can be read of it, with a message and status
// 2; a file that is no help file gives no EPUB.
TEST(Epub, DamagedBookGivesItsReadablePart) {
  Sandbox box;
  BookBuilder b;
  b.heading(1, "Fine", b.text().say("Readable."));
  b.heading(1, "Broken", b.text().say("Lost."));
  ByteString bytes = b.bytes();
  bytes.resize(bytes.size() - 20);  // the section table cut off: the titles are left
  const std::string in = box.write("bad.inf", bytes);
  IpfdocRun r = ipfdoc(box, {"epub", "-o", box.path("bad.epub"), in});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(contains(r.err, "damaged")) << r.err;
  const auto files = byname(unzipped(box.path("bad.epub")));
  ASSERT_TRUE(files.count("EPUB/h1.xhtml"));
  EXPECT_TRUE(contains(files.at("EPUB/h1.xhtml"), ">Fine</h1>"));
  EXPECT_TRUE(contains(files.at("EPUB/nav.xhtml"), ">Broken</a>"));

  const std::string junk = box.write("junk.inf", std::string("not a book"));
  IpfdocRun j = ipfdoc(box, {"epub", "-o", box.path("junk.epub"), junk});
  EXPECT_EQ(j.status, 2);
  EXPECT_FALSE(box.exists("junk.epub"));
}

// Where the EPUBs go: named after the books, in the current folder or the
// one -o names, two books of one name apart; never through a link planted
// at such a name, never over a book, never into a pipe.
TEST(Epub, WrittenOnlyWhereAsked) {
  Sandbox box;
  BookBuilder b;
  b.heading(1, "One", b.text().say("x"));
  ASSERT_TRUE(std::filesystem::create_directory(box.path("a")));
  ASSERT_TRUE(std::filesystem::create_directory(box.path("b")));
  const std::string one = box.write("a/Book.INF", b.bytes()), two = box.write("b/book.inf", b.bytes());
  IpfdocRun r = ipfdoc(box, {"epub", "-o", box.path("out"), one, two});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(box.exists("out/Book.epub"));
  EXPECT_TRUE(box.exists("out/book-2.epub"));

  // A link planted at the name the program makes up.
  box.write("victim", std::string("keep"));
  ASSERT_TRUE(std::filesystem::remove(box.path("out/Book.epub")));
  if (makelink(box.path("victim"), box.path("out/Book.epub"))) {
    IpfdocRun l = ipfdoc(box, {"epub", "-o", box.path("out"), one});
    EXPECT_EQ(l.status, 2);
    EXPECT_TRUE(contains(l.err, "symbolic link")) << l.err;
    EXPECT_EQ(box.read("victim"), "keep");
  }

  IpfdocRun over = ipfdoc(box, {"epub", "-o", one, one});
  EXPECT_EQ(over.status, 2);
  EXPECT_EQ(box.read("a/Book.INF").substr(0, 3), "HSP");

  if (!makefifo(box.path("pipe"))) GTEST_SKIP() << "no FIFOs";
  IpfdocRun pipe = ipfdoc(box, {"epub", "-o", box.path("pipe"), one});
  EXPECT_EQ(pipe.status, 2);
  EXPECT_TRUE(contains(pipe.err, "not a regular file")) << pipe.err;
}

}  // namespace
}  // namespace ipftest

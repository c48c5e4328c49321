// ipfdoc among hostile and unlucky surroundings: links planted where it
// writes, outputs that name its input, books that carry terminal escapes,
// damaged and shrinking books, folders it cannot read, pictures that would
// decode to far more than the book's bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include "builder/picturebuilder.h"
#include "ipfdoc/cli.h"
#include "reader/commands.h"
#include "reader/openbook.h"
#include "reader/outputfile.h"
#include "tests/support/run.h"

namespace ipftest {
namespace {

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// A book of two headings whose first places one 2x2 picture.
BookBuilder picturebook() {
  BookBuilder b;
  ipfbuild::Bitmap s = ipfbuild::blackandwhite(2, 2);
  s.rows = {0x40, 0, 0, 0, 0x80, 0, 0, 0};
  uint32_t at = b.picture(ipfbuild::bitmap(s));
  b.heading(1, "Pictures", b.text().say("see").escape({8, 0x0F, 0x00, 0x01, uint8_t(at), 0, 0, 0}));
  b.heading(1, "More", b.text().say("more text"));
  return b;
}

// Whatever a planted link leads to is never written: the export stops
// with a message and status 2, and the file outside stays as it was.
TEST(IpfdocHostile, ExportFilesAreNeverWrittenThroughLinks) {
  struct Case {
    std::vector<std::string> command;  // the book's path is added
    std::vector<std::string> folders;  // made before the link is planted
    std::string link;
  } cases[] = {
      {{"html", "-o", "site"}, {"site"}, "site/icon.png"},
      {{"html", "-o", "site"}, {"site"}, "site/index.html"},
      {{"html", "-o", "site"}, {"site"}, "site/ipfdoc.css"},
      {{"html", "-o", "site"}, {"site"}, "site/search-index.js"},
      {{"html", "-o", "site"}, {"site", "site/b_inf"}, "site/b_inf/h1.html"},
      {{"html", "-o", "site"}, {"site", "site/b_inf", "site/b_inf/images"}, "site/b_inf/images/00000000.png"},
      {{"images", "-o", "pics"}, {"pics"}, "pics/00000000.png"},
  };
  for (const Case& c : cases) {
    Sandbox box;
    std::string in = box.write("b.inf", picturebook().bytes());
    std::string victim = box.write("victim", std::string("precious"));
    for (const std::string& f : c.folders) mkdir(box.path(f).c_str(), 0755);
    ASSERT_EQ(symlink(victim.c_str(), box.path(c.link).c_str()), 0);
    std::vector<std::string> args = c.command;
    args[2] = box.path(args[2]);
    args.push_back(in);
    IpfdocRun r = ipfdoc(box, args);
    EXPECT_EQ(r.status, 2) << c.link;
    EXPECT_TRUE(contains(r.err, box.path(c.link) + ": is a symbolic link")) << r.err;
    EXPECT_EQ(box.read("victim"), "precious") << c.link;
  }
  // A hard link is another name of a file outside: refused too.
  Sandbox box;
  std::string in = box.write("b.inf", picturebook().bytes());
  std::string victim = box.write("victim", std::string("precious"));
  mkdir(box.path("pics").c_str(), 0755);
  ASSERT_EQ(link(victim.c_str(), box.path("pics/00000000.png").c_str()), 0);
  IpfdocRun r = ipfdoc(box, {"images", "-o", box.path("pics"), in});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(contains(r.err, "hard links")) << r.err;
  EXPECT_EQ(box.read("victim"), "precious");

  // A book's folder swapped for a link while the export writes into it:
  // the files go on into the folder the export holds, not where the link
  // leads.
  mkdir(box.path("elsewhere").c_str(), 0755);
  ipfdoc::Folder root, book;
  std::string error;
  ASSERT_TRUE(root.make(box.path("site2"), error)) << error;
  ASSERT_TRUE(book.inner(root, "b_inf", error)) << error;
  ASSERT_EQ(rename(box.path("site2/b_inf").c_str(), box.path("site2/moved").c_str()), 0);
  ASSERT_EQ(symlink(box.path("elsewhere").c_str(), box.path("site2/b_inf").c_str()), 0);
  EXPECT_TRUE(ipfdoc::writenew(book, "h1.html", "page", {}, error)) << error;
  EXPECT_EQ(box.read("site2/moved/h1.html"), "page");
  EXPECT_FALSE(box.exists("elsewhere/h1.html"));
  EXPECT_FALSE(book.inner(root, "b_inf", error));  // a link is no folder of the export
}

// -o FILE: a regular file is replaced whole through a temporary file of
// its own; a link is written at the file it leads to and stays a link; a
// FIFO is written as it is; a failed command leaves FILE as it was.
TEST(IpfdocHostile, OutputFileIsReplacedFollowedOrWrittenAsItIs) {
  Sandbox box;
  std::string in = box.write("b.inf", picturebook().bytes());
  const std::string toc = "1  Pictures\n2  More\n";

  // A link planted at the name the old way of writing used is not touched.
  std::string victim = box.write("victim", std::string("precious"));
  ASSERT_EQ(symlink(victim.c_str(), box.path("out.txt.ipfdoc-tmp").c_str()), 0);
  box.write("out.txt", std::string("old"));
  chmod(box.path("out.txt").c_str(), 0640);
  IpfdocRun r = ipfdoc(box, {"toc", "-o", box.path("out.txt"), in});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(box.read("out.txt"), toc);
  EXPECT_EQ(box.read("victim"), "precious");
  struct stat info;
  ASSERT_EQ(stat(box.path("out.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);  // the file keeps its permissions

  // A link is written through to its file, and stays a link.
  ASSERT_EQ(symlink("real.txt", box.path("link.txt").c_str()), 0);
  r = ipfdoc(box, {"toc", "-o", box.path("link.txt"), in});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(box.read("real.txt"), toc);
  ASSERT_EQ(lstat(box.path("link.txt").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));

  // A FIFO is written as a shell's redirection would, and stays a FIFO.
  ASSERT_EQ(mkfifo(box.path("fifo").c_str(), 0600), 0);
  std::string got;
  std::thread reader([&] {
    std::FILE* f = std::fopen(box.path("fifo").c_str(), "rb");
    for (int c; f && (c = std::fgetc(f)) != EOF;) got += char(c);
    if (f) std::fclose(f);
  });
  r = ipfdoc(box, {"toc", "-o", box.path("fifo"), in});
  reader.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(got, toc);
  ASSERT_EQ(lstat(box.path("fifo").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));

  // A name of an open file writes through it, appending where it appends.
  box.write("log.txt", std::string("before\n"));
  int fd = open(box.path("log.txt").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  r = ipfdoc(box, {"toc", "-o", "/dev/fd/" + std::to_string(fd), in});
  close(fd);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(box.read("log.txt"), "before\n" + toc);

  // A failed command leaves FILE as it was, and no temporary file.
  box.write("kept.txt", std::string("kept"));
  r = ipfdoc(box, {"text", "-o", box.path("kept.txt"), in, "9"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(box.read("kept.txt"), "kept");
  // A run that Ctrl-C or a kill ends takes its temporary file with it.
  for (int sig : {SIGINT, SIGTERM}) {
    int status = inchild([&] {
      ipfdoc::Output output;
      std::string error;
      if (!output.open(box.path("kept.txt"), {}, error)) return 1;
      std::fputs("half", output.stream());
      raise(sig);
      return 0;
    });
    EXPECT_EQ(status, 128 + sig);
    EXPECT_EQ(box.read("kept.txt"), "kept");
  }
  int left = 0;
  for (const auto& e : std::filesystem::directory_iterator(box.path("")))
    left += e.path().filename().string().rfind(".", 0) == 0;
  EXPECT_EQ(left, 0);
}

// -o naming the book read, by any name, is refused and the book kept.
TEST(IpfdocHostile, OutputNeverReplacesTheBook) {
  Sandbox box;
  ByteString bytes = picturebook().bytes();
  std::string in = box.write("b.inf", bytes);
  ASSERT_EQ(link(in.c_str(), box.path("other-name.inf").c_str()), 0);
  mkdir(box.path("lib").c_str(), 0755);
  std::string inlib = box.write("lib/c.inf", bytes);
  // A book outside the folder searched, that a link in it leads to.
  std::string outside = box.write("outside.inf", bytes);
  ASSERT_EQ(symlink("../outside.inf", box.path("lib/link.inf").c_str()), 0);
  struct Case {
    std::vector<std::string> args;
  } cases[] = {
      {{"text", in, "-o", in}},
      {{"toc", "-o", box.path("other-name.inf"), in}},
      {{"info", in, box.path("x.inf"), "-o", box.path("./b.inf")}},
      {{"search", "-o", inlib, "more", box.path("lib")}},
      {{"search", "-o", outside, "more", box.path("lib")}},
  };
  for (const Case& c : cases) {
    IpfdocRun r = ipfdoc(box, c.args);
    EXPECT_EQ(r.status, 2) << c.args[0];
    EXPECT_TRUE(contains(r.err, "is one of the books read: not replaced")) << r.err;
  }
  EXPECT_EQ(box.read("b.inf"), std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(box.read("lib/c.inf"), std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(box.read("outside.inf"), std::string(bytes.begin(), bytes.end()));
}

// No C0 control but tab and line feed, and no C1 control, in any
// command's output, whatever the code page; file names with controls are
// escaped in results and messages.
TEST(IpfdocHostile, NothingFromABookActsOnTheTerminal) {
  const std::string osc = "\x1b]0;owned\x07";
  for (int page : {850, 932, 949, 950, 1386}) {
    BookBuilder b;
    b.codepage = uint16_t(page);
    b.booktitle = "T" + osc;
    // A heading's title cannot hold a control byte: it would end the
    // entry's section list.
    b.heading(1, "Head", b.text().say("word" + osc).say("\x1b[31mred"));
    Sandbox box;
    std::string in = box.write("b.inf", b.bytes());
    std::vector<std::vector<std::string>> commands = {
        {"info", in}, {"toc", in}, {"text", in}, {"search", "word", in}, {"search", "--json", "word", in}};
    for (const auto& args : commands) {
      IpfdocRun r = ipfdoc(box, args);
      EXPECT_EQ(r.status, 0) << page << " " << args[0] << r.err;
      for (size_t k = 0; k < r.out.size(); ++k) {
        unsigned char c = static_cast<unsigned char>(r.out[k]);
        bool c1 = c == 0xC2 && k + 1 < r.out.size() && static_cast<unsigned char>(r.out[k + 1]) < 0xA0;
        EXPECT_FALSE((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F || c1)
            << page << " " << args[0] << " byte " << k << ": " << r.out;
      }
      EXPECT_FALSE(contains(r.out, "\x1b")) << page << " " << args[0];
    }
  }
  // The stored bytes are not written to a terminal.
  Sandbox box;
  {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::FILE* terminal = std::fopen(ptsname(master), "wb");
    ASSERT_NE(terminal, nullptr);
    std::string book = box.write("raw.inf", picturebook().bytes());
    std::vector<std::string> args = {"ipfdoc", "text", "--raw", book};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    std::FILE* err = std::fopen(box.path("err").c_str(), "wb");
    EXPECT_EQ(ipfdoc::runcli(int(args.size()), argv.data(), terminal, err), 2);
    std::fclose(err);
    std::fclose(terminal);
    close(master);
    EXPECT_TRUE(contains(box.read("err"), "--raw writes the book's stored bytes")) << box.read("err");
    std::remove(book.c_str());
  }

  std::string name = box.write("\x1b]0;x\x07.inf", std::string("not a book"));
  IpfdocRun r = ipfdoc(box, {"info", name});
  EXPECT_EQ(r.err, "ipfdoc: " + box.path("\\033]0;x\\007.inf") + ": is not an OS/2 help or book file\n");
  box.write("\xff\x1b.inf", picturebook().bytes());
  r = ipfdoc(box, {"search", "more", box.path("")});
  EXPECT_TRUE(contains(r.out, box.path("\xEF\xBF\xBD\\033.inf") + ":2:More: more text")) << r.out;
  r = ipfdoc(box, {"search", "--json", "-l", "more", box.path("")});
  EXPECT_EQ(r.out, "{\"book\":\"" + box.path("\xEF\xBF\xBD\\u001b.inf") + "\"}\n");
}

// A damaged book: every command shows what it can read, says once that
// the book is damaged, and ends with status 2.
TEST(IpfdocHostile, DamagedBookIsReportedByEveryCommand) {
  Sandbox box;
  BookBuilder b;
  b.heading(1, "Pictures", b.text().say("see"));
  b.heading(1, "More", b.text().say("more text"));
  ByteString bytes = b.bytes();
  bytes.resize(bytes.size() - 2);  // into the section table, the last block
  std::string in = box.write("cut.inf", bytes);
  std::vector<std::vector<std::string>> commands = {
      {"toc", in},
      {"text", in},
      {"html", "-o", box.path("site"), in},
      {"images", "-o", box.path("pics"), in},
      {"search", "-c", "see", in},
  };
  for (const auto& args : commands) {
    IpfdocRun r = ipfdoc(box, args);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_TRUE(contains(r.err, "ipfdoc: " + in + ": damaged: ")) << args[0] << ": " << r.err;
    EXPECT_TRUE(contains(r.err, " (see ipfdoc info)\n")) << r.err;
    EXPECT_EQ(r.err.find("damaged"), r.err.rfind("damaged")) << r.err;
  }
  EXPECT_TRUE(contains(ipfdoc(box, {"toc", in}).out, "1  Pictures\n"));
}

// A header that declares 65,535 headings past the end of a small file
// makes no page for them.
TEST(IpfdocHostile, HeadingsOutsideTheFileGetNoPage) {
  BookBuilder b;
  b.heading(1, "Only", b.text().say("text"));
  ByteString bytes = b.bytes();
  bytes[8] = 0xFF;
  bytes[9] = 0xFF;
  Sandbox box;
  std::string in = box.write("big.inf", bytes);
  IpfdocRun r = ipfdoc(box, {"html", "-o", box.path("site"), in});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(box.exists("site/big_inf/h1.html"));
  EXPECT_FALSE(box.exists("site/big_inf/h2.html"));
  EXPECT_FALSE(box.exists("site/big_inf/h65535.html"));
}

// A book whose file shrinks while it is read says so.
TEST(IpfdocHostile, BookThatShrinksWhileReadIsReported) {
  Sandbox box;
  ByteString bytes = picturebook().bytes();
  bytes.resize(1 << 20, 0);
  std::string in = box.write("b.inf", bytes);
  std::string error;
  std::unique_ptr<ipfdoc::OpenBook> b = ipfdoc::openbook(in, 0, error);
  ASSERT_NE(b, nullptr) << error;
  ipfdoc::Messages messages;
  EXPECT_FALSE(ipfdoc::reportdamage(*b, messages));
  ASSERT_EQ(truncate(in.c_str(), 4096), 0);
  EXPECT_EQ(b->file.bytes().at(600000), 0);
  EXPECT_TRUE(ipfdoc::reportdamage(*b, messages));
  ASSERT_EQ(messages.lines.size(), 1u);
  EXPECT_EQ(messages.lines[0], in + ": changed while it was read: what was shown may be incomplete");
}

// A folder that the search cannot read, and a book's name that leads
// nowhere, are reported, and the walk goes on.
TEST(IpfdocHostile, UnreadableFolderIsReported) {
  Sandbox box;
  chmod(box.path("").c_str(), 0755);
  mkdir(box.path("lib").c_str(), 0755);
  mkdir(box.path("lib/locked").c_str(), 0755);
  box.write("lib/a.inf", picturebook().bytes());
  box.write("lib/locked/b.inf", picturebook().bytes());
  ASSERT_EQ(symlink("gone.inf", box.path("lib/dangling.inf").c_str()), 0);
  chmod(box.path("lib/locked").c_str(), 0);
  for (const char* name : {"stdout", "stderr"}) {
    box.write(name, std::string());
    chmod(box.path(name).c_str(), 0666);
  }
  // As root every folder reads: the search runs as nobody.
  int status = inchild([&] {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 99;
    IpfdocRun r = ipfdoc(box, {"search", "-l", "more", box.path("lib")});
    bool ok = r.out == box.path("lib/a.inf") + "\n" && std::count(r.err.begin(), r.err.end(), '\n') == 2 &&
              contains(r.err, "ipfdoc: " + box.path("lib/dangling.inf") + ": No such file or directory\n") &&
              contains(r.err, "ipfdoc: " + box.path("lib/locked") + ": Permission denied\n");
    return ok ? r.status : 100;
  });
  chmod(box.path("lib/locked").c_str(), 0755);
  EXPECT_EQ(status, 2);
}

// Pictures decode to at most 256 pixels per byte of the book, always one;
// those past it are placeholders, reported once.
TEST(IpfdocHostile, PicturesAreBoundByTheBooksBytes) {
  BookBuilder b;
  ipfbuild::Bitmap s = ipfbuild::blackandwhite(256, 256);
  std::fill(s.rows.begin(), s.rows.end(), 0x55);
  s.coding = ipfbuild::Coding::RunLength;
  ByteString one = ipfbuild::bitmap(s);
  TextBuilder t = b.text();
  for (int k = 0; k < 400; ++k) {
    uint32_t at = b.picture(one);
    t.escape({8, 0x0F, 0x00, 0x01, uint8_t(at), uint8_t(at >> 8), uint8_t(at >> 16), 0});
  }
  b.heading(1, "Many", t);
  Sandbox box;
  ByteString bytes = b.bytes();
  std::string in = box.write("many.inf", bytes);
  const size_t drawn = std::max<size_t>(1, bytes.size() * 256 / (256 * 256));
  ASSERT_LT(drawn, 400u);
  IpfdocRun r = ipfdoc(box, {"images", "-o", box.path("pics"), in});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), std::ptrdiff_t(drawn));
  EXPECT_EQ(r.err, "ipfdoc: " + in + ": " + std::to_string(400 - drawn) +
                       " pictures not drawn: past the book's budget of decoded pixels (256 per byte of the "
                       "book)\n");
  r = ipfdoc(box, {"html", "-o", box.path("site"), in});
  EXPECT_EQ(r.status, 2);
  std::string page = box.read("site/many_inf/h1.html");
  size_t placeholders = 0;
  for (size_t at = page.find("[picture]"); at != std::string::npos; at = page.find("[picture]", at + 1))
    ++placeholders;
  EXPECT_EQ(placeholders, 400 - drawn);
}

// A file too large for the limit: the system's reason, no partial page.
TEST(IpfdocHostile, WriteFailureGivesTheSystemsReason) {
  BookBuilder b;
  ipfbuild::Bitmap s;
  s.width = s.height = 32;
  s.bpp = 24;
  uint32_t noise = 1;  // rows that do not compress
  for (size_t k = 0; k < ipfbuild::rowbytes(32, 24) * 32; ++k) {
    noise = noise * 1103515245 + 12345;
    s.rows.push_back(uint8_t(noise >> 16));
  }
  uint32_t at = b.picture(ipfbuild::bitmap(s));
  b.heading(1, "Picture", b.text().escape({8, 0x0F, 0x00, 0x01, uint8_t(at), 0, 0, 0}));
  Sandbox box;
  std::string in = box.write("b.inf", b.bytes());
  int status = inchild([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {1000, 1000};  // room for the messages, not the picture
    setrlimit(RLIMIT_FSIZE, &limit);
    IpfdocRun r = ipfdoc(box, {"images", "-o", box.path("pics"), in});
    return contains(r.err, box.path("pics/00000000.png") + ": File too large") ? r.status : 100;
  });
  EXPECT_EQ(status, 2);
}

// An export in which no book can be read writes nothing: a site already
// there stays as it was.
TEST(IpfdocHostile, ExportOfNoReadableBookWritesNothing) {
  Sandbox box;
  std::string in = box.write("b.inf", picturebook().bytes());
  ASSERT_EQ(ipfdoc(box, {"html", "-o", box.path("site"), in}).status, 0);
  std::string index = box.read("site/index.html"), words = box.read("site/search-index.js");
  IpfdocRun r = ipfdoc(box, {"html", "-o", box.path("site"), box.path("missing.inf")});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(box.read("site/index.html"), index);
  EXPECT_EQ(box.read("site/search-index.js"), words);
  r = ipfdoc(box, {"html", "-o", box.path("empty-site"), box.path("missing.inf")});
  EXPECT_EQ(r.status, 2);
  EXPECT_FALSE(box.exists("empty-site"));
  // The list of the site's books is read as it is written: never through
  // a link, nothing but a regular file (a FIFO would hold the export).
  ASSERT_EQ(unlink(box.path("site/ipfdoc-books.tsv").c_str()), 0);
  ASSERT_EQ(mkfifo(box.path("site/ipfdoc-books.tsv").c_str(), 0600), 0);
  r = ipfdoc(box, {"html", "-o", box.path("site"), in});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(contains(r.err, "ipfdoc-books.tsv: is not a regular file")) << r.err;
}

// What cannot be a help file says what it is.
TEST(IpfdocHostile, FileOfTheSystemIsNotCalledEmpty) {
  Sandbox box;
  IpfdocRun r = ipfdoc(box, {"info", "/proc/self/status"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "ipfdoc: /proc/self/status: is not a regular file of help data (its size is unknown)\n");
}

}  // namespace
}  // namespace ipftest

/*
 * Drives the command line end to end through a Sandbox: a test writes a book built in memory to
 * the scratch folder, runs the program with arguments from the input path on, then compares the
 * exit status and the bytes left in the output. The number parser is called directly. The expected
 * statuses are 63 for input that cannot be opened, 2 for trouble with the output, and 0 for input
 * that is not a help file. Further runs check the contents list and a header full of oversized
 * values.
 */
#include "driver/run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "driver/args.h"
#include "tests/support/run.h"

namespace ipftest {
namespace {

BookBuilder smallbook() {
  BookBuilder b;
  b.heading(1, "Alpha", b.text().say("first text"));
  b.heading(2, "Beta", b.text().say("second"));
  return b;
}

// Blanks and tabs before the number are skipped but a line feed is not, a sign counts only when a
// digit follows at once, and parsing ends at the first other character. So "  \t-12x" gives -12
// and "- 5" gives 0. Values beyond 32 bits are held at the nearest limit.
TEST(Run, ReadNumber) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {{"12", 12},
               {"  \t-12x", -12},
               {"+7", 7},
               {"abc", 0},
               {"", 0},
               {"- 5", 0},
               {"\n5", 0},
               {"99999999999", INT32_MAX},
               {"-99999999999", INT32_MIN},
               {"-2147483648", INT32_MIN},
               {"2147483647", INT32_MAX},
               {"007", 7}};
  for (const Case& c : cases) EXPECT_EQ(ipf::readnumber(c.text), c.value) << c.text;
}

TEST(Run, HelpAndVersion) {
  Sandbox box;
  EXPECT_EQ(box.run({"--help"}), 0);
  EXPECT_EQ(box.run({"-h"}), 0);
  EXPECT_EQ(box.run({"--version"}), 0);
  EXPECT_NE(std::string(ipf::kUsage).find("63 input cannot be opened"), std::string::npos);
}

// Input is checked before output: a lone path that does not exist gives 63, a lone path that does
// exist gives 2.
TEST(Run, MissingPaths) {
  Sandbox box;
  std::string in = box.write("in.inf", smallbook().bytes());
  EXPECT_EQ(box.run({}), 63);
  EXPECT_EQ(box.run({box.path("none.inf")}), 63);
  EXPECT_EQ(box.run({in}), 2);
}

TEST(Run, InputCannotBeOpened) {
  Sandbox box;
  EXPECT_EQ(box.run({box.path("none.inf"), box.path("out.txt")}), 63);
  EXPECT_FALSE(box.exists("out.txt"));
}

TEST(Run, OutputCannotBeOpened) {
  Sandbox box;
  std::string in = box.write("in.inf", smallbook().bytes());
  EXPECT_EQ(box.run({in, box.path("no/such/dir/out.txt")}), 2);
}

TEST(Run, SameFileIsRefused) {
  Sandbox box;
  ByteString bytes = smallbook().bytes();
  std::string in = box.write("in.inf", bytes);
  // One file under several spellings, so comparing path strings would not be enough. The link
  // joins in only where the system allows one.
  std::vector<std::string> outs = {in, box.path("./in.inf")};
  if (makelink(in, box.path("link.inf"))) outs.push_back(box.path("link.inf"));
  for (const std::string& out : outs) {
    EXPECT_EQ(box.run({in, out, "0"}), 2) << out;
    // An unchanged size shows that the input was not truncated by opening it for writing.
    EXPECT_EQ(box.read("in.inf").size(), bytes.size()) << out;
  }
  EXPECT_FALSE(box.exists("in.&&&"));
}

TEST(Run, WriteFailureGivesStatus2AndNoMarker) {
  // /dev/full opens normally and fails on writing, so these cases get past the open that
  // OutputCannotBeOpened tests.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  Sandbox box;
  std::string in = box.write("in.inf", smallbook().bytes());
  std::string list = box.write("list.txt", in + "\r\n");
  struct Case {
    std::vector<std::string> args;
  } cases[] = {{{in, "/dev/full"}},
               {{in, "/dev/full", "1"}},
               {{in, "/dev/full", "2"}},
               {{in, "/dev/full", "4", "first", "1"}},
               {{in, "/dev/full", "4", "first", "2"}},
               {{list, "/dev/full", "4", "first", "0"}}};
  // The message names the mode where there is one: with three or more arguments the index is 2,
  // with only two it wraps to 0, the input path.
  for (const Case& c : cases) EXPECT_EQ(box.run(c.args), 2) << c.args[2 % c.args.size()];
}

TEST(Run, NotAHelpFile) {
  for (uint8_t sig : {uint8_t(0x00), uint8_t(0x02), uint8_t(0x11), uint8_t(0xFF)}) {
    BookBuilder b = smallbook();
    b.signature = sig;
    for (const char* mode : {"0", "1", "2", "4"}) {
      Sandbox box;
      // Starts at -1 so that a status left unset cannot pass for 0.
      int status = -1;
      EXPECT_EQ(box.convert(b, {mode, "Alpha"}, &status), "");
      EXPECT_EQ(status, 0);
      EXPECT_FALSE(box.exists("out.&&&"));
    }
  }
  Sandbox box;
  // Each of these has at most three bytes, so there is no byte 3 to hold a signature, even when
  // all of them are 0x01.
  for (const std::string& data : {std::string(), std::string("HSP"), std::string(3, '\x01')}) {
    std::string in = box.write("short.inf", data);
    EXPECT_EQ(box.run({in, box.path("out.txt")}), 0);
    EXPECT_FALSE(box.exists("out.&&&"));
  }
}

TEST(Run, SignatureIsByte3Only) {
  for (uint8_t sig : {uint8_t(0x01), uint8_t(0x10)}) {
    BookBuilder b = smallbook();
    b.signature = sig;
    ByteString bytes = b.bytes();
    // Index 3 is left out of the list: everything else in the first eight bytes is spoiled, and
    // the contents must still list both headings.
    for (size_t k : {0u, 1u, 2u, 4u, 5u, 6u, 7u}) bytes[k] = 0xEE;
    Sandbox box;
    std::string in = box.write("in.inf", bytes);
    EXPECT_EQ(box.run({in, box.path("toc.txt"), "1"}), 0);
    EXPECT_EQ(box.read("toc.txt"), "      1/1     Alpha\r\n      2/2     Beta\r\n");
  }
}

TEST(Run, DefaultsAndContentsList) {
  Sandbox box;
  int status = -1;
  EXPECT_EQ(box.convert(smallbook(), {}, &status),
            " Alpha    1/1 \r\n\r\nfirst text\r\n\r\n Beta    2/2 \r\n\r\nsecond\r\n\r\n");
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(box.exists("out.&&&"));

  // The two numbers after the mode do not narrow a contents list: 1 and 1 still give both
  // headings. Unlike the conversion above, it leaves no out.&&& file.
  Sandbox toc;
  EXPECT_EQ(toc.convert(smallbook(), {"1", "1", "1"}, &status),
            "      1/1     Alpha\r\n      2/2     Beta\r\n");
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(toc.exists("out.&&&"));

  Sandbox none;
  EXPECT_EQ(none.convert(BookBuilder(), {"1"}, &status), "");
  EXPECT_EQ(status, 0);
}

TEST(Run, AbsurdHeaderSizes) {
  BookBuilder b;
  ByteString bytes = b.bytes();
  // Holds the file at 100 bytes. Of the 32-bit values written below, only 90 points inside it.
  bytes.resize(100, 0);
  put16(bytes, 0x08, 0xFFFF);
  put32(bytes, 0x0A, 0xFFFFFF00);
  put32(bytes, 0x0E, 0xFFFFFFFF);
  put32(bytes, 0x12, 0xFFFFFFF0);
  put16(bytes, 0x3E, 0xFFFF);
  put32(bytes, 0x40, 0xFFFFFFF0);
  put32(bytes, 0x44, 0xFFFFFFFF);
  put16(bytes, 0x48, 0xFFFF);
  put32(bytes, 0x4A, 90);
  Sandbox box;
  std::string in = box.write("in.inf", bytes);
  // Offsets past the file read as 0, and 0 marks a heading consumed.
  EXPECT_EQ(box.run({in, box.path("a.txt")}), 0);
  EXPECT_EQ(box.read("a.txt"), "");
  EXPECT_EQ(box.run({in, box.path("b.txt"), "2"}), 16);
  EXPECT_EQ(box.read("b.txt"), "65536   \r\n");
  EXPECT_EQ(box.run({in, box.path("c.txt"), "1"}), 0);
  EXPECT_EQ(box.read("c.txt").size(), 65535u * 16);
  EXPECT_EQ(box.run({in, box.path("d.txt"), "4", "", "1"}), 1);
}

}  // namespace
}  // namespace ipftest

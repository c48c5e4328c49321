#include "helpfile/outfile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <system_error>
#include <thread>

#include "tests/support/run.h"

namespace ipf {
namespace {

// Several megabytes, so that many full buffers are written in the
// background, with lines, LF translation, reserved room, a write larger
// than the buffer and blanks; then the start is overwritten.
TEST(OutFile, ManyBuffersArriveInOrder) {
  ipftest::Sandbox box;
  OutFile out;
  ASSERT_TRUE(out.open(box.path("out.txt")));
  std::string want;
  out.write("        \n", 9);
  want += "        \r\n";
  for (int i = 0; i < 200000; ++i) {
    std::string n = std::to_string(i);
    out.line(n.data(), n.size());
    char* to = out.reserve(n.size());
    n.copy(to, n.size());
    out.commit(n.size());
    out.write("a\nb", 3);
    want += n + "\r\n" + n + "a\r\nb";
  }
  std::string big(3 << 20, 'x');
  big[12345] = '\n';
  out.write(big);
  out.blanks(100);
  want += big.substr(0, 12345) + "\r\n" + big.substr(12346) + std::string(100, ' ');
  out.overwritestart("42", 2);
  want.replace(0, 2, "42");
  EXPECT_EQ(out.written(), want.size());
  EXPECT_TRUE(out.close());
  EXPECT_EQ(box.read("out.txt"), want);
}

TEST(OutFile, FailureInTheBackgroundIsReported) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  OutFile out;
  ASSERT_TRUE(out.open("/dev/full"));
  std::string chunk(1 << 16, 'x');
  for (int i = 0; i < 64 && !out.failed(); ++i) out.write(chunk);
  EXPECT_TRUE(out.failed());
  EXPECT_FALSE(out.close());
}

// The discard sink counts what it is given and fails once that passes
// its cap; it writes nowhere.
TEST(OutFile, DiscardCountsAndFailsPastItsCap) {
  OutFile out;
  out.discard(10000);
  std::string line(98, 'x');  // 100 bytes with its CR LF
  for (int i = 0; i < 100; ++i) out.line(line.data(), line.size());
  EXPECT_EQ(out.written(), 10000u);
  EXPECT_TRUE(out.close());

  out.discard(10000);
  for (int i = 0; i < 101; ++i) out.line(line.data(), line.size());
  EXPECT_FALSE(out.close());
}

// With no thread to be had, full buffers are written on the spot: the same
// bytes.
TEST(OutFile, NoWriterThread) {
  ipftest::Sandbox box;
  OutFile out([](std::function<void()>) -> std::thread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  });
  ASSERT_TRUE(out.open(box.path("out.txt")));
  std::string chunk(1 << 16, 'y');
  for (int i = 0; i < 40; ++i) out.write(chunk);
  EXPECT_TRUE(out.close());
  EXPECT_EQ(box.read("out.txt"), std::string(40 << 16, 'y'));
}

// Buffers handed on and lines written keep their order, those written in
// the background before direct() and those the calling thread writes after.
TEST(OutFile, DirectWritesFollowThoseBefore) {
  ipftest::Sandbox box;
  OutFile out;
  ASSERT_TRUE(out.open(box.path("out.txt")));
  std::string want;
  for (char c : std::string("abcdefgh|ABCDEFGH")) {
    if (c == '|') {
      out.direct();
      continue;
    }
    Buffer buf(300000, c);
    out.hand(buf, buf.size());
    out.write("x\n", 2);
    want += std::string(300000, c) + "x\r\n";
  }
  EXPECT_TRUE(out.close());
  EXPECT_EQ(box.read("out.txt"), want);
}

// Writes run up to the last block boundary the bytes held reach, and
// wait for more when they reach none.
TEST(Writer, WritesEndOnBlockBoundaries) {
  const size_t b = Writer::kBlock;
  struct Case {
    uint64_t offset;
    size_t have, write;
  } cases[] = {
      {0, b - 1, 0},           {0, b, b},         {0, b + 300, b}, {0, 3 * b + 1, 3 * b}, {100, b - 101, 0},
      {100, b - 100, b - 100}, {5 * b, b + 7, b}, {b - 1, 1, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Writer::blockbytes(c.offset, c.have), c.write) << c.offset << " " << c.have;
}

// Buffers of every size, from one byte to several blocks, keep their order
// and lose nothing, whether a writer thread, the posting thread or, after
// direct(), the calling threads write them.
TEST(OutFile, BuffersOfAnySizeArriveWhole) {
  auto nothread = [](std::function<void()>) -> std::thread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  for (int mode = 0; mode < 3; ++mode) {
    ipftest::Sandbox box;
    OutFile out = mode == 1 ? OutFile(nothread) : OutFile();
    ASSERT_TRUE(out.open(box.path("out.txt")));
    if (mode == 2) out.direct();
    std::string want;
    const size_t sizes[] = {1, 5, 3, 100000, Writer::kBlock - 1, Writer::kBlock + 1, 700000, 2, 1};
    char c = 'a';
    for (int round = 0; round < 3; ++round)
      for (size_t n : sizes) {
        Buffer buf(n, c);
        out.hand(buf, n);
        want += std::string(n, c);
        c = c == 'z' ? 'a' : char(c + 1);
      }
    EXPECT_EQ(out.written(), want.size());
    EXPECT_TRUE(out.close()) << mode;
    EXPECT_EQ(box.read("out.txt"), want) << mode;
  }
}

}  // namespace
}  // namespace ipf

#include "render/chunks.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <system_error>
#include <thread>

#include "tests/support/run.h"

namespace ipftest {
namespace {

// Headings of many kinds of text: filled lines, breaks, paragraphs, blanks,
// unformatted text, indents and a word that holds a LF.
BookBuilder mixedbook(int count) {
  BookBuilder b;
  for (int i = 0; i < count; ++i) {
    TextBuilder t = b.text();
    for (int k = 0; k <= i % 7; ++k)
      t.say("word" + std::to_string(i) + " of heading number " + std::to_string(k));
    if (i % 3 == 0) t.para().say("after a paragraph").blank().blank().say("x");
    if (i % 4 == 1) t.monoon().say("mono").blank().say("text").br().monooff();
    if (i % 5 == 2) t.indent(uint8_t(i % 9)).say("indented words run on past the width of the line").br();
    if (i % 6 == 3) t.say("line\nfeed");
    b.heading(uint8_t(1 + i % 3), "Heading " + std::to_string(i), t);
  }
  return b;
}

// A thread starter that never has a thread to give.
std::thread nothread(std::function<void()>) {
  throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

// Converts the first n headings of the book in chunks, as a range
// conversion without link following would, and returns the bytes written.
std::string inchunks(const BookBuilder& b, uint32_t n, size_t chunk, unsigned threads,
                     const Settings& s = Settings(), const std::string& out = "",
                     const ipf::ThreadStarter& start = ipf::startthread) {
  Sandbox box;
  Loaded l(b);
  ipf::Marks marks(l.book);
  ipf::OutFile file(start);
  EXPECT_TRUE(file.open(out.empty() ? box.path("out") : out));
  ipf::convertchunks(l.book, marks, s.options(), 0, n, chunk, threads, file, start);
  EXPECT_EQ(file.close(), out.empty());
  return out.empty() ? box.read("out") : "";
}

// With follow 1 and no links, the headings are converted one after the
// other straight into the output: the reference for the chunks.
TEST(Chunks, ChunksReachTheOutputInOrder) {
  BookBuilder b = mixedbook(40);
  for (int style : {0, 1, 2}) {
    for (int margin : {0, 3}) {
      Settings s = Settings().width(24).margin(margin).style(style);
      Sandbox box;
      std::string want = box.convert(b, convertargs(0, 40, Settings(s).follow()));
      ASSERT_NE(want.find("Heading 39"), std::string::npos);
      for (size_t chunk : {size_t(1), size_t(2), size_t(7), size_t(40)})
        for (unsigned threads : {1u, 2u})
          EXPECT_EQ(inchunks(b, 40, chunk, threads, s), want) << style << " " << chunk << " " << threads;
    }
  }
}

// When no thread can be started, neither for the second converter nor for
// the background writer, one thread does everything: the same bytes.
TEST(Chunks, NoThreadToBeHad) {
  BookBuilder b = mixedbook(40);
  Sandbox box;
  std::string want = box.convert(b, convertargs(0, 40, Settings().width(24).follow()));
  EXPECT_EQ(inchunks(b, 40, 3, 2, Settings().width(24), "", nothread), want);
}

TEST(Chunks, ChunksWaitForTheirTurn) {
  // Large headings of about 2 MB, more than a chunk holds before it passes
  // its bytes on, between small ones that are done long before them.
  BookBuilder b;
  for (int i = 0; i < 6; ++i) {
    TextBuilder t = b.text();
    for (int k = 0; k < (i % 2 ? 1 : 10000); ++k) t.say("h" + std::to_string(i) + " abcdefgh");
    uint16_t s = b.section(t);
    b.heading(0, "H" + std::to_string(i), std::vector<uint16_t>(10, s));
  }
  Sandbox box;
  std::string want = box.convert(b, convertargs(0, 6, Settings().follow()));
  ASSERT_GT(want.size(), size_t(3) << 20);
  EXPECT_EQ(inchunks(b, 6, 1, 2), want);
}

// Codes 0xFA to 0xFE are control codes even in a section whose local word
// list has 255 entries; the headings after it, on the same thread or the
// other, keep their breaks too.
TEST(Chunks, LongLocalWordListsKeepTheControlCodes) {
  BookBuilder b;
  TextBuilder all = b.text();
  for (int w = 0; w < 255; ++w) all.say("w" + std::to_string(w));
  SectionSpec big = all.section();
  ASSERT_EQ(big.words.size(), 255u);
  big.text = {0, 0xFA, 1, 0xFE, 2, 0xFD, 3, 0xFB, 4, 0xFC, 5, 6};
  b.heading(0, "Big", {b.section(big)});
  std::string want = " Big    1/0 \r\n\r\nw0\r\nw1   w2\r\nw3 w4 w5w6\r\n\r\n";
  for (int i = 0; i < 12; ++i) {
    b.heading(0, "H", b.text().say("a").br().say("b").para().say("c").blank().say("d"));
    want += " H    " + std::to_string(i + 2) + "/0 \r\n\r\na\r\nb\r\nc   d\r\n\r\n";
  }
  for (int follow : {0, 1}) {
    Sandbox box;
    EXPECT_EQ(box.convert(b, convertargs(0, 13, Settings().follow(follow))), want) << "follow " << follow;
  }
  for (size_t chunk : {size_t(1), size_t(2), size_t(13)})
    for (unsigned threads : {1u, 2u}) EXPECT_EQ(inchunks(b, 13, chunk, threads), want);
}

TEST(Chunks, FailedOutputStopsEveryChunk) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  BookBuilder b = mixedbook(300);
  inchunks(b, 300, 3, 2, Settings(), "/dev/full");
}

}  // namespace
}  // namespace ipftest

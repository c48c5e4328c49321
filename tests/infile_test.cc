// A book read for its text (InFile::Hold::Text): the runs that the readers
// of its text address hold the file's bytes, the rest reads as zeros.
#include "helpfile/infile.h"

#include <gtest/gtest.h>

#include "tests/support/run.h"

namespace ipftest {
namespace {

TEST(InFile, TextHoldsWhatTheReadersAddress) {
  struct Case {
    const char* name;
    std::vector<BlockKind> order;
    bool whole;  // a section record lies outside the run from the first table to the last
  } cases[] = {
      {"the compiler's order", BookBuilder().order, false},
      {"sections before the tables",
       {BlockKind::Sections, BlockKind::Dictionary, BlockKind::Headings, BlockKind::HeadTable,
        BlockKind::SectTable},
       true},
  };
  for (const Case& c : cases) {
    BookBuilder b;
    b.order = c.order;
    b.gap = 512;  // no block among the header's first bytes
    b.heading(1, "A", b.text().say("alpha beta"));
    b.heading(1, "B", b.text().say("gamma"));
    b.picture(ByteString(100000, 0xAB));  // after every block: past the tables
    const ByteString bytes = b.bytes();
    Sandbox box;
    ipf::InFile f;
    ASSERT_TRUE(f.open(box.write("book.inf", bytes), ipf::InFile::Accept::Any, ipf::InFile::Hold::Text));
    const ipf::Bytes& got = f.bytes();
    ASSERT_EQ(got.size(), bytes.size()) << c.name;
    for (const ipf::Span& s : ipf::textspans(ipf::Bytes(bytes.data(), bytes.size(), bytes.size())))
      for (uint64_t k = s.at; k < s.at + s.size && k < bytes.size(); ++k)
        ASSERT_EQ(got.at(k), bytes[k]) << c.name << ", byte " << k;
    EXPECT_EQ(got.at(bytes.size() - 1), c.whole ? 0xAB : 0) << c.name;
  }
}

}  // namespace
}  // namespace ipftest

// A book read for its text (InFile::Hold::Text): the header, tables and
// blocks at once, a section record when asked for, and nothing else; every
// byte not read reads as zero, also when the buffer held another book.
#include "helpfile/infile.h"

#include <gtest/gtest.h>

#include "tests/support/run.h"

namespace ipftest {
namespace {

TEST(InFile, TextHoldsWhatTheReadersAddress) {
  Sandbox box;
  // The section records first, far from the tables, and a picture last.
  auto build = [](uint8_t fill) {
    BookBuilder b;
    b.order = {BlockKind::Sections, BlockKind::Dictionary, BlockKind::Headings, BlockKind::HeadTable,
               BlockKind::SectTable};
    b.gap = 70000;
    b.heading(1, "A", b.text().say("alpha beta"));
    b.heading(1, "B", b.text().say("gamma"));
    b.picture(ByteString(100000, fill));
    return b.bytes();
  };
  const ByteString first = build(0xAB), second = build(0xCD);
  ipf::InFile f;
  // The first book read whole leaves its bytes in the buffer.
  ASSERT_TRUE(f.open(box.write("first.inf", first), ipf::InFile::Accept::Any, ipf::InFile::Hold::Text));
  f.need(0, first.size());
  EXPECT_EQ(f.bytes().at(first.size() - 1), 0xAB);

  ASSERT_TRUE(f.open(box.write("second.inf", second), ipf::InFile::Accept::Any, ipf::InFile::Hold::Text));
  const ipf::Bytes& got = f.bytes();
  ASSERT_EQ(got.size(), second.size());
  const ipf::Bytes file(second.data(), second.size(), second.size());
  for (const ipf::Span& s : ipf::textspans(file))
    for (uint64_t k = s.at; k < s.at + s.size && k < second.size(); ++k)
      ASSERT_EQ(got.at(k), second[k]) << "byte " << k;
  EXPECT_EQ(got.at(second.size() - 1), 0) << "the picture";
  const ipf::Book book = ipf::loadbook(file, ipf::Parts::Words);
  const uint64_t record = book.sectionat(0);
  EXPECT_EQ(got.le16(record + 6), 0) << "a record not asked for";
  EXPECT_TRUE(f.need(record, 8));
  EXPECT_EQ(got.le16(record + 6), file.le16(record + 6));
  EXPECT_FALSE(f.need(record, 8)) << "read once";
}

}  // namespace
}  // namespace ipftest

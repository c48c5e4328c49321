// A book read for its text (InFile::Hold::Text): the header, tables and
// blocks at once, a section record when asked for, and nothing else; every
// byte not read reads as zero, also when the buffer held another book.
#include "helpfile/infile.h"

#include <gtest/gtest.h>

#include <cstring>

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
      ASSERT_EQ(got.at(k), second[size_t(k)]) << "byte " << k;
  EXPECT_EQ(got.at(second.size() - 1), 0) << "the picture";
  const ipf::Book book = ipf::loadbook(file, ipf::Parts::Words);
  const uint64_t record = book.sectionat(0);
  EXPECT_EQ(got.le16(record + 6), 0) << "a record not asked for";
  EXPECT_TRUE(f.need(record, 8));
  EXPECT_EQ(got.le16(record + 6), file.le16(record + 6));
  EXPECT_FALSE(f.need(record, 8)) << "read once";

  // A book loaded with the file as its fetcher reads each section's record
  // as the section is asked for.
  ASSERT_TRUE(f.open(box.write("third.inf", second), ipf::InFile::Accept::Any, ipf::InFile::Hold::Text));
  const ipf::Book fetching = ipf::loadbook(f.bytes(), ipf::Parts::Words, &f);
  for (uint32_t s = 0; s < book.sectcount(); ++s) {
    const ipf::SectionView want = book.section(s), have = fetching.section(s);
    ASSERT_EQ(have.textsize, want.textsize) << s;
    EXPECT_EQ(std::memcmp(have.text, want.text, want.textsize), 0) << s;
    EXPECT_EQ(have.listsize, want.listsize) << s;
    EXPECT_EQ(std::memcmp(have.list, want.list, 2 * want.listsize), 0) << s;
  }
}

// A run that crosses the end of the file is read from a copy of the
// file's last bytes, made once, by the first such run: here the
// external-book table's, when the book loads. A section record whose text
// crosses the end, read later, must find the file's bytes in that copy.
TEST(InFile, TextRunsAcrossTheEndReadTheFilesBytes) {
  BookBuilder b;
  b.externalbooks = {"OTHER.INF"};
  b.order = {BlockKind::Dictionary, BlockKind::Headings, BlockKind::HeadTable, BlockKind::SectTable,
             BlockKind::Sections};
  b.gap = 70000;
  TextBuilder t = b.text();
  for (int k = 0; k < 13000; ++k) t.say("a b c d e");  // 65,000 codes, 0 to 4 in turn
  b.heading(1, "A", t);
  ByteString bytes = b.bytes();
  const uint64_t record =
      ipf::loadbook(ipf::Bytes(bytes.data(), bytes.size(), bytes.size()), ipf::Parts::Headings).sectionat(0);
  // The file ends inside the record's text, after codes 3 and 4; the
  // external-book table points at the 3, a name of 2 bytes that crosses the
  // end.
  bytes.resize(size_t(record) + 8 + 64995);
  const size_t size = bytes.size();
  ASSERT_EQ(bytes[size - 2], 3);
  const uint32_t ext = uint32_t(bytes[0x5B] | bytes[0x5C] << 8 | bytes[0x5D] << 16 | bytes[0x5E] << 24);
  put32(bytes, ext + 8, uint32_t(size - 2));
  put32(bytes, ext + 12, 1);
  ASSERT_NE((record + 8) / 65536, (size - 1) / 65536) << "the text starts in an earlier chunk than the end";
  const ipf::Bytes file(bytes.data(), size, size);
  const ipf::Book whole = ipf::loadbook(file, ipf::Parts::Words);

  Sandbox box;
  ipf::InFile f;
  ASSERT_TRUE(f.open(box.write("book.inf", bytes), ipf::InFile::Accept::Any, ipf::InFile::Hold::Text));
  const ipf::Book book = ipf::loadbook(f.bytes(), ipf::Parts::Words);
  ASSERT_EQ(book.externalbooks().size(), 1u);
  f.need(record, 8 + uint64_t(file.le16(record + 6)) + 2 * uint64_t(file.at(record + 5)));
  const ipf::SectionView got = book.section(0), want = whole.section(0);
  ASSERT_EQ(got.textsize, want.textsize);
  EXPECT_EQ(std::memcmp(got.text, want.text, want.textsize), 0);
}

}  // namespace
}  // namespace ipftest

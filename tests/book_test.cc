#include "helpfile/book.h"

#include <gtest/gtest.h>

#include <string>

#include "helpfile/section.h"
#include "tests/support/run.h"

namespace ipftest {
namespace {

TEST(Book, HeaderFieldsCountryAndExtendedHeader) {
  BookBuilder b;
  b.versionmajor = 2;
  b.versionminor = 2;
  b.booktitle = std::string(48, 'T');  // fills the field, no NUL
  b.country = 49;
  b.codepage = 850;
  b.fonts = {{"System Proportional", 10, 6, 850}, {std::string(40, 'F'), 12, 8, 437}};
  b.externalbooks = {"\\OS2\\HELP\\WPINDEX.HLP", "CMDREF.INF"};
  b.heading(1, "A", b.text().say("x"));
  Loaded l(b, ipf::Parts::Headings);
  const ipf::Header& h = l.book.header();
  EXPECT_EQ(h.signature, 0x01);
  EXPECT_EQ(h.versionmajor, 2);
  EXPECT_EQ(h.versionminor, 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.title), 48), std::string(48, 'T'));
  EXPECT_EQ(l.book.headcount(), 1u);
  EXPECT_EQ(l.book.country(), 49);
  EXPECT_EQ(l.book.codepage(), 850);
  ASSERT_EQ(l.book.fonts().size(), 2u);
  EXPECT_EQ(l.book.fonts()[0].name, "System Proportional");
  EXPECT_EQ(l.book.fonts()[0].height, 10);
  EXPECT_EQ(l.book.fonts()[1].name, std::string(33, 'F'));  // the name field holds 33 bytes
  EXPECT_EQ(l.book.fonts()[1].codepage, 437);
  EXPECT_EQ(l.book.externalbooks(), (std::vector<std::string>{"\\OS2\\HELP\\WPINDEX.HLP", "CMDREF.INF"}));
}

// Tables that claim more than the file holds are cut at its end.
TEST(Book, ExtendedTablesStopAtTheEndOfTheFile) {
  BookBuilder b;
  b.fonts = {{"Helv", 10, 6, 850}};
  b.externalbooks = {"A.INF"};
  ByteString f = b.bytes();
  uint32_t ext = uint32_t(f[0x5B] | f[0x5C] << 8 | f[0x5D] << 16);
  put16(f, ext, 0xFFFF);      // font count
  put16(f, ext + 6, 0xFFFF);  // external-book count
  put32(f, ext + 12, 0xFFFFFFF0);
  Loaded l(f, ipf::Parts::Headings);
  EXPECT_EQ(l.book.fonts().size(), 1u);
  EXPECT_EQ(l.book.externalbooks(), std::vector<std::string>{"A.INF"});
}

TEST(Book, SectionRecordsAndWords) {
  BookBuilder b;
  b.heading(0, "T", b.text().say("alpha beta alpha"));
  Loaded l(b);
  ipf::SectionView s = l.book.section(0);
  ASSERT_EQ(s.textsize, 3u);
  ASSERT_EQ(s.listsize, 2u);
  EXPECT_EQ(s.word(s.text[2]), 0u);
  EXPECT_EQ(s.word(s.text[1]), 1u);
  EXPECT_EQ(l.book.words()[1].size, 4u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(l.book.words()[1].text), 4), "beta");
  EXPECT_EQ(l.book.section(7).textsize, 0u);  // no such section
}

// The words are read where the file holds them. A last word that claims
// bytes past the dictionary block reads zeros there, not the file's next
// bytes, and so do the bytes that a 16-byte copy of it reads past its end.
TEST(Book, WordsPastTheDictionaryBlockReadZeros) {
  BookBuilder b;
  b.dictionary = {"alpha", "omega"};
  b.heading(0, "T", b.text().say("alpha omega"));
  ByteString f = b.bytes();
  f.insert(f.end(), 64, uint8_t('x'));  // bytes after the block, whatever it ends
  const uint32_t dictstart =
      uint32_t(f[0x4A]) | uint32_t(f[0x4B]) << 8 | uint32_t(f[0x4C]) << 16 | uint32_t(f[0x4D]) << 24;
  ASSERT_EQ(f[dictstart], 6);  // "alpha" and its length byte
  ASSERT_EQ(f[dictstart + 6], 6);
  f[dictstart + 6] = 40;  // "omega" claims 39 bytes
  put32(f, 0x44, 6 + 4);  // the block ends after "ome"
  Loaded l(f);
  ASSERT_EQ(l.book.words().size(), 2u);
  const ipf::Word omega = l.book.words()[1];
  ASSERT_EQ(omega.size, 39u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(omega.text), 3), "ome");
  for (size_t k = 3; k < omega.size + ipf::kWordSlack; ++k) EXPECT_EQ(omega.text[k], 0) << k;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(l.book.words()[0].text), 5), "alpha");
}

struct TokenCase {
  const char* name;
  ByteString text;
  std::vector<ipf::Token::Kind> kinds;
};

TEST(SectionReader, Tokens) {
  using T = ipf::Token;
  const TokenCase cases[] = {
      {"words and codes",
       {0, 1, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xF9},
       {T::Word, T::Word, T::ParagraphBreak, T::Centre, T::SpacingToggle, T::LineBreak, T::Blank, T::Word}},
      {"escape", {0xFF, 3, 0x02, 4, 0}, {T::Escape, T::Word}},
      {"escape of length 0 leaves its length byte", {0xFF, 0, 1}, {T::Escape, T::Word, T::Word}},
      {"escape past the end ends the text", {0, 0xFF, 5, 0x02, 1}, {T::Word}},
      {"escape with no length byte", {0, 0xFF}, {T::Word}},
  };
  for (const TokenCase& c : cases) {
    ipf::SectionView v;
    v.text = c.text.data();
    v.textsize = uint32_t(c.text.size());
    uint8_t list[4] = {7, 0, 9, 0};
    v.list = list;
    v.listsize = 2;
    ipf::SectionReader r(v);
    std::vector<T::Kind> got;
    for (T t = r.next(); t.kind != T::End; t = r.next()) got.push_back(t.kind);
    EXPECT_EQ(got, c.kinds) << c.name;
    EXPECT_EQ(r.next().kind, T::End) << c.name;
  }
}

TEST(SectionReader, WordsAndEscapeData) {
  ByteString text = {1, 5, 0xFF, 6, 0x05, 0x34, 0x12, 0, 0};
  uint8_t list[4] = {7, 0, 0x2A, 0x01};
  ipf::SectionView v{text.data(), uint32_t(text.size()), list, 2};
  ipf::SectionReader r(v);
  ipf::Token t = r.next();
  EXPECT_TRUE(t.known);
  EXPECT_EQ(t.word, 0x012Au);
  t = r.next();
  EXPECT_FALSE(t.known);  // beyond the local word list
  t = r.next();
  ASSERT_EQ(t.kind, ipf::Token::Escape);
  EXPECT_EQ(t.type, 0x05);
  ASSERT_EQ(t.size, 4u);
  EXPECT_EQ(t.data[0] | t.data[1] << 8, 0x1234);
}

}  // namespace
}  // namespace ipftest

/*
 * Collects words, sections, headings and pictures in a BookBuilder, then lays them out in a
 * growing byte vector. TextBuilder keeps one section's codes and local word list but adds its
 * words to the book's dictionary at once, so the book must outlive it. The numbers handed out are
 * positions in the book's lists, so entries must not be moved or removed later. bytes() leaves the
 * book unchanged: it notes where each block lands and fills the header fields and offset tables
 * from that.
 */
#include "builder/bookbuilder.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <sstream>

namespace ipfbuild {

namespace {

void add16(ByteString& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

}  // namespace

// Overwrites bytes that must already exist, low byte first: 0x1234 becomes 0x34, 0x12.
void put16(ByteString& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

void put32(ByteString& b, size_t at, uint32_t v) {
  put16(b, at, uint16_t(v));
  put16(b, at + 2, uint16_t(v >> 16));
}

TextBuilder& TextBuilder::say(const std::string& words) {
  std::istringstream in(words);
  std::string w;
  while (in >> w) wordcode(book_->word(w));
  return *this;
}

TextBuilder& TextBuilder::code(uint8_t c) {
  section_.text.push_back(c);
  return *this;
}

// The code is the word's position in the section's own list: dictionary words 7, 9, 7 give codes
// 0, 1, 0. Keep a section to 250 distinct words, as position 0xFA would be the same byte as
// para().
TextBuilder& TextBuilder::wordcode(uint16_t dictword) {
  auto& list = section_.words;
  size_t c = 0;
  while (c < list.size() && list[c] != dictword) ++c;
  if (c == list.size()) list.push_back(dictword);
  return code(uint8_t(c));
}

// The first of the bytes is a length that counts itself but not the 0xFF. It is written as given,
// so the caller must get it right.
TextBuilder& TextBuilder::escape(std::initializer_list<uint8_t> bytes) {
  code(0xFF);
  for (uint8_t b : bytes) code(b);
  return *this;
}

uint16_t BookBuilder::word(const std::string& w) {
  for (size_t k = 0; k < dictionary.size(); ++k)
    if (dictionary[k] == w) return uint16_t(k);
  dictionary.push_back(w);
  return uint16_t(dictionary.size() - 1);
}

uint16_t BookBuilder::section(const SectionSpec& s) {
  sections.push_back(s);
  return uint16_t(sections.size() - 1);
}

uint16_t BookBuilder::heading(uint8_t level, const std::string& title, std::vector<uint16_t> secs,
                              bool plus) {
  HeadingSpec h;
  h.flags = uint8_t(level | (plus ? 0x80 : 0));
  h.sections = std::move(secs);
  h.title = title;
  headings.push_back(h);
  return uint16_t(headings.size() - 1);
}

// The first byte is the length of the whole entry, itself included, so it is set last: 8 sections
// and the title "Wide" give 3 + 16 + 4 = 23. An entry must fit in 255 bytes.
ByteString entrybytes(const HeadingSpec& h) {
  if (!h.raw.empty()) return h.raw;
  ByteString e = {0, h.flags, uint8_t(h.sections.size())};
  e.insert(e.end(), h.extra.begin(), h.extra.end());
  for (uint16_t s : h.sections) add16(e, s);
  e.insert(e.end(), h.title.begin(), h.title.end());
  e[0] = uint8_t(e.size());
  return e;
}

// The offset counts from the first picture: after pictures of 100 and 50 bytes the next gets 150.
// This holds because bytes() writes them back to back in the same order.
uint32_t BookBuilder::picture(const ByteString& bytes) {
  uint32_t offset = 0;
  for (const ByteString& p : pictures) offset += uint32_t(p.size());
  pictures.push_back(bytes);
  return offset;
}

ByteString BookBuilder::bytes() const {
  ByteString f(shortheader ? 0x4E : 0x9B, 0);
  f[0] = 'H';
  f[1] = 'S';
  f[2] = 'P';
  f[3] = signature;
  f[6] = versionmajor;
  f[7] = versionminor;
  if (!shortheader)
    std::copy(booktitle.begin(), booktitle.begin() + std::min<ptrdiff_t>(ptrdiff_t(booktitle.size()), 48),
              f.begin() + 0x6B);
  if (codepage) {
    put32(f, 0x53, uint32_t(f.size()));
    put32(f, 0x57, 12);
    ByteString block = {12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put16(block, 6, country);
    put16(block, 8, codepage);
    f.insert(f.end(), block.begin(), block.end());
  }
  if (!fonts.empty() || !externalbooks.empty()) {
    size_t ext = f.size();
    put32(f, 0x5B, uint32_t(ext));
    f.resize(ext + 0x40, 0);
    put16(f, ext, uint16_t(fonts.size()));
    put32(f, ext + 2, uint32_t(f.size()));
    for (const FontSpec& font : fonts) {
      // 33 name bytes and three 16-bit numbers make 39, or 0x27. A longer name is cut so that it
      // can't run into the height.
      ByteString e(0x27, 0);
      std::copy(font.name.begin(), font.name.begin() + std::min<ptrdiff_t>(ptrdiff_t(font.name.size()), 33),
                e.begin());
      put16(e, 33, font.height);
      put16(e, 35, font.width);
      put16(e, 37, font.codepage);
      f.insert(f.end(), e.begin(), e.end());
    }
    size_t books = f.size();
    for (const std::string& b : externalbooks) {
      f.push_back(uint8_t(b.size() + 1));
      f.insert(f.end(), b.begin(), b.end());
    }
    put16(f, ext + 6, uint16_t(externalbooks.size()));
    put32(f, ext + 8, uint32_t(books));
    put32(f, ext + 12, uint32_t(f.size() - books));
  }
  put16(f, 0x08, uint16_t(headings.size()));
  put16(f, 0x3E, uint16_t(sections.size()));
  put16(f, 0x48, uint16_t(dictionary.size()));

  std::vector<uint32_t> headat, sectat;
  for (BlockKind b : order) {
    f.insert(f.end(), gap, 0);
    // Taken after the gap, so that the header points at the block and not at the zeros before it.
    uint32_t at = uint32_t(f.size());
    switch (b) {
      case BlockKind::Dictionary:
        for (const std::string& w : dictionary) {
          // The length byte counts itself: "link" is stored as 5 and four letters, so a word can
          // have 254 bytes at most.
          f.push_back(uint8_t(w.size() + 1));
          f.insert(f.end(), w.begin(), w.end());
        }
        put32(f, 0x4A, at);
        put32(f, 0x44, uint32_t(f.size() - at));
        break;
      case BlockKind::Headings:
        for (const HeadingSpec& h : headings) {
          headat.push_back(uint32_t(f.size()));
          ByteString e = entrybytes(h);
          f.insert(f.end(), e.begin(), e.end());
        }
        put32(f, 0x0A, at);
        put32(f, 0x0E, uint32_t(f.size() - at));
        break;
      case BlockKind::HeadTable:
        put32(f, 0x12, at);
        // Only makes room: the order may place this table before the entries it points to.
        f.resize(f.size() + 4 * headings.size());
        break;
      case BlockKind::Sections:
        for (const SectionSpec& s : sections) {
          sectat.push_back(uint32_t(f.size()));
          f.insert(f.end(), s.head.begin(), s.head.end());
          f.push_back(uint8_t(s.words.size()));
          add16(f, uint16_t(s.text.size()));
          f.insert(f.end(), s.text.begin(), s.text.end());
          for (uint16_t w : s.words) add16(f, w);
        }
        break;
      case BlockKind::SectTable:
        put32(f, 0x40, at);
        f.resize(f.size() + 4 * sections.size());
        break;
    }
  }
  if (!panels.empty()) {
    std::vector<std::pair<uint16_t, uint16_t>> sorted = panels;
    // Pairs (7, 1) and (3, 2) are written as the numbers 3, 7 and then the headings 2, 1.
    std::sort(sorted.begin(), sorted.end());
    put16(f, 0x16, uint16_t(sorted.size()));
    put32(f, 0x18, uint32_t(f.size()));
    for (const auto& p : sorted) add16(f, p.first);
    for (const auto& p : sorted) add16(f, p.second);
  }
  if (!index.empty()) {
    const uint32_t at = uint32_t(f.size());
    for (const IndexSpec& e : index) {
      // Unlike the length byte of a dictionary word, this one leaves itself out.
      f.push_back(uint8_t(e.text.size()));
      f.push_back(e.flags);
      f.push_back(e.synonyms);
      add16(f, e.heading);
      f.insert(f.end(), e.text.begin(), e.text.end());
      f.resize(f.size() + 4 * size_t(e.synonyms));
    }
    put16(f, 0x22, uint16_t(index.size()));
    put32(f, 0x24, at);
    put32(f, 0x28, uint32_t(f.size() - at));
  }
  if (!pictures.empty()) {
    put32(f, 0x4E, uint32_t(f.size()));
    for (const ByteString& p : pictures) f.insert(f.end(), p.begin(), p.end());
  }
  // The offset tables are filled once every block has its place.
  uint32_t headtable = uint32_t(f[0x12] | f[0x13] << 8 | f[0x14] << 16) | uint32_t(f[0x15]) << 24;
  // The top byte is made unsigned before the shift, since 0x80 or more moved up 24 bits doesn't
  // fit an int.
  uint32_t secttable = uint32_t(f[0x40] | f[0x41] << 8 | f[0x42] << 16) | uint32_t(f[0x43]) << 24;
  for (size_t i = 0; i < headat.size(); ++i) put32(f, headtable + 4 * i, headat[i]);
  for (size_t i = 0; i < sectat.size(); ++i) put32(f, secttable + 4 * i, sectat[i]);
  return f;
}

bool BookBuilder::save(const char* path) const {
  ByteString b = bytes();
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  // fclose stands first so that the file is closed even after a short write. Its result counts
  // too, as buffered bytes may fail to reach the file only then.
  return std::fclose(f) == 0 && ok;
}

}  // namespace ipfbuild

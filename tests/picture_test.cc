// Pictures: the three block codings, the bit depths and headers, bitmap
// arrays, damage, and every picture of the real books.
#include "reader/picture.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <functional>
#include <string>

#include "builder/bookbuilder.h"
#include "builder/picturebuilder.h"
#include "helpfile/infile.h"

using ipfbuild::Bitmap;
using ipfbuild::ByteString;
using ipfbuild::Coding;

namespace {

// A picture whose pixel (x, y) (y from the top) has palette entry or colour
// value `(x * 7 + y * 3) % 2^bpp`, with long runs of one value in its last
// rows so that run-length and LZW blocks have something to do.
Bitmap pattern(uint32_t w, uint32_t h, uint16_t bpp) {
  Bitmap s;
  s.width = w;
  s.height = h;
  s.bpp = bpp;
  if (bpp <= 8)
    for (unsigned e = 0; e < (1u << bpp); ++e)
      s.palette.push_back({uint8_t(e * 5), uint8_t(255 - e), uint8_t(e ^ 0x5A)});
  size_t row = ipfbuild::rowbytes(w, bpp);
  s.rows.assign(row * h, 0);
  for (uint32_t y = 0; y < h; ++y) {
    uint8_t* r = s.rows.data() + (h - 1 - y) * row;  // bottom-up
    for (uint32_t x = 0; x < w; ++x) {
      unsigned v = y >= h - 2 ? 1 : (x * 7 + y * 3) % (bpp > 8 ? 256 : 1u << bpp);
      if (bpp > 8) {
        uint8_t* px = r + x * (bpp / 8);
        px[0] = uint8_t(v);
        px[1] = uint8_t(v + 1);
        px[2] = uint8_t(v + 2);
      } else {
        unsigned bit = x * bpp;
        r[bit / 8] = uint8_t(r[bit / 8] | v << (8 - bpp - bit % 8));
      }
    }
  }
  return s;
}

// The R,G,B that pattern() gives pixel (x, y).
std::array<uint8_t, 3> expected(const Bitmap& s, uint32_t x, uint32_t y) {
  unsigned v = y >= s.height - 2 ? 1 : (x * 7 + y * 3) % (s.bpp > 8 ? 256 : 1u << s.bpp);
  if (s.bpp > 8) return {uint8_t(v + 2), uint8_t(v + 1), uint8_t(v)};
  // One-bit pictures: 1 bits in the first colour, 0 bits in the second.
  return s.palette[s.bpp == 1 ? 1 - v : v];
}

bool decode(const ByteString& bytes, ipfdoc::Picture& p, std::string& error) {
  ipf::Bytes file(bytes.data(), bytes.size(), bytes.size());
  return ipfdoc::decodepicture(file, 0, p, error);
}

}  // namespace

TEST(Picture, EveryCodingDepthAndHeaderDecodesToItsPixels) {
  struct Case {
    uint32_t w, h;
    uint16_t bpp;
    Coding coding;
    size_t rowsperblock;
    bool longheader, array;
    bool other = false;  // the other compiler's palette and last block
  };
  const Case cases[] = {
      {13, 5, 1, Coding::Stored, 0, false, false},
      {13, 5, 1, Coding::RunLength, 2, false, false},
      {13, 5, 1, Coding::Lzw, 0, true, false},
      {9, 7, 4, Coding::Stored, 3, true, false},
      {9, 7, 4, Coding::RunLength, 0, false, true},
      {9, 7, 4, Coding::Lzw, 1, false, false},
      {31, 9, 8, Coding::Stored, 0, false, true},
      {31, 9, 8, Coding::RunLength, 4, true, false},
      {31, 9, 8, Coding::Lzw, 0, false, false},
      {5, 3, 24, Coding::Stored, 0, false, false},
      {5, 3, 24, Coding::RunLength, 1, true, false},
      {5, 3, 24, Coding::Lzw, 0, false, true},
      // Enough codes for the LZW width to reach 12 bits and the table to fill.
      {400, 300, 8, Coding::Lzw, 0, false, false},
      {200, 600, 4, Coding::Lzw, 100, false, false},
      {7, 4, 32, Coding::Lzw, 3, false, false},
      {7, 4, 32, Coding::RunLength, 0, true, false},
      {13, 5, 4, Coding::Lzw, 2, false, false, true},
      {13, 5, 8, Coding::RunLength, 0, false, false, true},
      {13, 5, 1, Coding::Stored, 0, false, false, true},
  };
  for (const Case& c : cases) {
    Bitmap s = pattern(c.w, c.h, c.bpp);
    s.coding = c.coding;
    s.rowsperblock = c.rowsperblock;
    s.longheader = c.longheader;
    s.array = c.array;
    s.zerosbeforepalette = s.surplusbyte = c.other;
    ipfdoc::Picture p;
    std::string error;
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " bpp " + std::to_string(c.bpp) +
                 " coding " + std::to_string(int(c.coding)));
    ASSERT_TRUE(decode(ipfbuild::bitmap(s), p, error)) << error;
    EXPECT_EQ(p.width, c.w);
    EXPECT_EQ(p.height, c.h);
    EXPECT_EQ(p.bpp, c.bpp);
    ASSERT_EQ(p.pixels.size(), size_t(c.w) * c.h * (c.bpp <= 8 ? 1 : 3));
    for (uint32_t y = 0; y < c.h; ++y)
      for (uint32_t x = 0; x < c.w; ++x)
        ASSERT_EQ(p.rgb(x, y), expected(s, x, y)) << "pixel " << x << "," << y;
  }
}

// The run-length forms that the builder's coder does not write: a pair of
// bytes repeated, and counted runs of 0x00 and 0xFF.
TEST(Picture, RunLengthPairsAndCountedRuns) {
  Bitmap s = pattern(8, 2, 8);
  ByteString b = ipfbuild::bitmap(s);  // one stored block of 16 bytes
  // Replace the block: 0x80 3 (a, b) x4 = 8 bytes; 0x80 0 n=3: 4 zeros;
  // 0x80 1 n=1: 2 x 0xFF; 0x81: 2 literals.
  ByteString block = {1, 0x80, 3, 0xAA, 0xBB, 0x80, 0, 3, 0, 0x80, 1, 1, 0, 0x81, 7, 9};
  size_t data = b.size() - (2 + 1 + 16) - 6;
  b.resize(data + 6);
  ipfbuild::put16(b, data + 6 - 2, 16);
  b.push_back(uint8_t(block.size()));
  b.push_back(0);
  b.insert(b.end(), block.begin(), block.end());
  ipfbuild::put32(b, data, uint32_t(b.size() - data - 4));
  ipfdoc::Picture p;
  std::string error;
  ASSERT_TRUE(decode(b, p, error)) << error;
  // Row 0 on file is the bottom row: AA BB AA BB AA BB AA BB.
  const uint8_t bottom[] = {0xAA, 0xBB, 0xAA, 0xBB, 0xAA, 0xBB, 0xAA, 0xBB};
  const uint8_t top[] = {0, 0, 0, 0, 0xFF, 0xFF, 7, 9};
  for (uint32_t x = 0; x < 8; ++x) {
    EXPECT_EQ(p.pixels[8 + x], bottom[x]) << x;
    EXPECT_EQ(p.pixels[x], top[x]) << x;
  }
}

TEST(Picture, DamageIsReportedNeverRead) {
  Bitmap s = pattern(16, 8, 8);
  s.coding = Coding::Lzw;
  const ByteString good = ipfbuild::bitmap(s);
  struct Case {
    const char* what;
    std::function<void(ByteString&)> damage;
  };
  const size_t info = 14, palette = 14 + 12, blocks = palette + 768;
  const Case cases[] = {
      {"not a bitmap", [](ByteString& b) { b[0] = 'X'; }},
      {"cut inside the header", [](ByteString& b) { b.resize(20); }},
      {"cut inside the blocks", [](ByteString& b) { b.resize(b.size() - 5); }},
      {"2 bits per pixel", [&](ByteString& b) { b[info + 10] = 2; }},
      {"no width", [&](ByteString& b) { b[info + 4] = b[info + 5] = 0; }},
      {"a huge height on few bytes", [&](ByteString& b) { b[info + 6] = b[info + 7] = 0xFF; }},
      {"more pixels than any picture holds",
       [&](ByteString& b) {
         b[info + 4] = 0x00;
         b[info + 5] = 0x10;
         b[info + 6] = 0x01;
         b[info + 7] = 0x10;
       }},
      {"an unknown block coding", [&](ByteString& b) { b[blocks + 8] = 7; }},
      {"a block length of 0", [&](ByteString& b) { b[blocks + 6] = b[blocks + 7] = 0; }},
      {"a block size of 0", [&](ByteString& b) { b[blocks + 4] = b[blocks + 5] = 0; }},
      {"an LZW code with no entry",
       [&](ByteString& b) {
         // After the clear code, 9-bit code 511 (no such entry yet).
         b[blocks + 9] = 0x80;
         b[blocks + 10] = 0x7F;
         b[blocks + 11] = 0xC0;
       }},
      {"a block that decodes short",
       [&](ByteString& b) {
         ByteString r = ipfbuild::lzw(ByteString(100, 3));  // 100 of the 128 bytes
         b.resize(blocks + 6);
         ipfbuild::put16(b, blocks + 6 - 2, uint16_t(r.size() + 1));
         b.push_back(2);
         b.insert(b.end(), r.begin(), r.end());
         ipfbuild::put32(b, blocks, uint32_t(b.size() - blocks - 4));
       }},
  };
  for (const Case& c : cases) {
    ByteString b = good;
    c.damage(b);
    ipfdoc::Picture p;
    std::string error;
    EXPECT_FALSE(decode(b, p, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

// Decodes every picture placed by the books in `folder`; their number.
size_t corpuspictures(const std::string& folder) {
  DIR* d = opendir(folder.c_str());
  if (!d) return 0;
  size_t pictures = 0;
  for (dirent* e; (e = readdir(d));) {
    std::string path = folder + "/" + e->d_name;
    ipf::InFile f;
    if (e->d_name[0] == '.' || !f.open(path) || !ipf::signature(f.bytes())) continue;
    ipf::Book book = ipf::loadbook(f.bytes(), ipf::Parts::Headings);
    for (uint32_t offset : ipfdoc::placedpictures(book)) {
      ipfdoc::Picture p;
      std::string error;
      EXPECT_TRUE(ipfdoc::decodepicture(f.bytes(), uint64_t(book.header().imagebase) + offset, p, error))
          << path << " at " << offset << ": " << error;
      EXPECT_EQ(p.pixels.size(), size_t(p.width) * p.height * (p.indexed() ? 1 : 3));
      ++pictures;
    }
  }
  closedir(d);
  return pictures;
}

// Every picture that the books of the corpus place decodes, to a size that
// its header gives: those of the original compiler, and those of another,
// which puts zeros before the palette and a byte past the picture.
TEST(Picture, EveryPictureOfTheCorpusDecodes) {
  if (access(IPF_CORPUS "/real", R_OK) != 0) GTEST_SKIP() << "no corpus at " IPF_CORPUS;
  EXPECT_EQ(corpuspictures(IPF_CORPUS "/real"), 288u);
  EXPECT_EQ(corpuspictures(IPF_CORPUS "/ipf-built"), 99u);
}

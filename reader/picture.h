// The pictures a book's text places (escapes 0x0E, and 0x0F with sub-type
// 0), decoded to RGB pixels.
//
// At image base + offset: an optional bitmap-array header ("BA", 14 bytes;
// the first version of the picture is taken), a 14-byte file header ("bM"
// compressed, "BM" plain), an info header of 12 bytes (u16 width, height,
// planes, bits per pixel) or more (u32 width, height, u16 planes, bits per
// pixel), the palette (2^bpp entries of B,G,R, or B,G,R,0 after a long
// info header; none for 24 and 32 bits), then the rows, bottom-up, each
// padded to 4 bytes. A compressed bitmap holds its rows in blocks, each stored,
// run-length or LZW coded (see picture.cc).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "helpfile/book.h"
#include "helpfile/bytes.h"
#include "helpfile/section.h"

namespace ipfdoc {

struct Picture {
  uint32_t width = 0;
  uint32_t height = 0;
  unsigned bpp = 0;  // as stored: 1, 4, 8, 24 or 32
  // Up to 8 bits per pixel: the palette, R,G,B for each of its 2^bpp
  // entries, and a palette index per pixel. Deeper: R,G,B per pixel.
  std::vector<uint8_t> palette;
  std::vector<uint8_t> pixels;  // top row first

  bool indexed() const { return bpp <= 8; }
  // The R,G,B of pixel (x, y), y from the top.
  std::array<uint8_t, 3> rgb(uint32_t x, uint32_t y) const {
    size_t at = size_t(y) * width + x;
    const uint8_t* c = indexed() ? palette.data() + 3 * size_t(pixels[at]) : pixels.data() + 3 * at;
    return {c[0], c[1], c[2]};
  }
};

// The pixels that one book's pictures may decode to: 256 per byte of the
// book (the richest real book places 27), and always one picture, up to
// decodepicture()'s cap of 16 million pixels. A book of a few bytes that
// places one big compressed picture many times, or many headers that share
// one block of rows, is then drawn only as far as its bytes justify.
class PictureBudget {
 public:
  explicit PictureBudget(uint64_t filesize) : left_(filesize * kPerByte) {}
  static constexpr uint64_t kPerByte = 256;

  // Takes `pixels` from the budget; false, and counted, when they are
  // past it.
  bool take(uint64_t pixels) {
    if (pixels > left_ && !first_) {
      ++refused_;
      return false;
    }
    left_ -= std::min(left_, pixels);
    first_ = false;
    return true;
  }
  // The pictures refused so far.
  uint32_t refused() const { return refused_; }

 private:
  uint64_t left_;
  bool first_ = true;
  uint32_t refused_ = 0;
};

// Decodes the picture whose header starts at file offset `at`. On damage
// returns false and sets `error` to what is wrong; nothing is read outside
// the file and no more is allocated than its bytes can decode to. With a
// budget, a picture past it is not decoded (and budget->refused() grows).
bool decodepicture(const ipf::Bytes& file, uint64_t at, Picture& out, std::string& error,
                   PictureBudget* budget = nullptr);

// Where a picture escape places its picture.
struct Placement {
  uint32_t offset = 0;  // from the image base
  uint8_t flags = 0;    // 0x01 left, 0x02 right, 0x04 centre, 0x08 fit, 0x10 inline
};

// The placement a picture escape holds; false for any other escape (and
// for 0x0F sub-types other than 0).
bool pictureof(const ipf::Token& t, Placement& p);

// The distinct picture offsets that the book's text places, in the order
// of their first placement.
std::vector<uint32_t> placedpictures(const ipf::Book& book);

}  // namespace ipfdoc

#include "reader/picture.h"

#include <algorithm>
#include <set>

namespace ipfdoc {

namespace {

constexpr uint16_t kArray = 'B' | 'A' << 8;
constexpr uint16_t kCompressed = 'b' | 'M' << 8;
constexpr uint16_t kPlain = 'B' | 'M' << 8;

// A block of compressed bytes, read byte by byte; past its end it reads 0
// and marks itself overrun.
struct BlockBytes {
  const ipf::Bytes& file;
  uint64_t at;
  uint64_t end;
  bool overrun = false;
  bool done() const { return at >= end; }
  uint8_t next() {
    if (at >= end) {
      overrun = true;
      return 0;
    }
    return file.at(at++);
  }
};

// Run-length coding: a control byte c, then
//   c < 0x80   one byte, written c + 1 times;
//   c = 0x80   a byte v: 0 or 1 takes a u16 count n, and 0x00 or 0xFF is
//              written n + 1 times; else a pair of bytes, written v + 1 times;
//   c > 0x80   (c & 0x7F) + 1 bytes written as they are.
bool runlength(BlockBytes in, size_t most, std::vector<uint8_t>& out) {
  const size_t limit = out.size() + most;
  auto put = [&](uint8_t b, size_t n) {
    if (n > limit - out.size()) return false;
    out.insert(out.end(), n, b);
    return true;
  };
  while (!in.done()) {
    uint8_t c = in.next();
    if (c < 0x80) {
      if (!put(in.next(), size_t(c) + 1)) return false;
    } else if (c == 0x80) {
      uint8_t v = in.next();
      if (v <= 1) {
        size_t n = in.next();
        n |= size_t(in.next()) << 8;
        if (!put(v ? 0xFF : 0x00, n + 1)) return false;
      } else {
        uint8_t a = in.next(), b = in.next();
        if (size_t(v + 1) * 2 > limit - out.size()) return false;
        for (int k = 0; k <= v; ++k) {
          out.push_back(a);
          out.push_back(b);
        }
      }
    } else {
      for (int k = 0; k <= (c & 0x7F); ++k)
        if (!put(in.next(), 1)) return false;
    }
    if (in.overrun) return false;
  }
  return true;
}

// LZW: codes read most significant bit first, 9 bits wide growing to 12;
// 256 clears the table, 257 ends the data, new entries start at 258. The
// width grows as soon as the next free code reaches 2^width - 1.
bool lzw(BlockBytes in, size_t most, std::vector<uint8_t>& out) {
  constexpr unsigned kMaxWidth = 12, kTable = 1u << kMaxWidth;
  constexpr unsigned kClear = 256, kEnd = 257, kFirst = 258;
  static_assert(kFirst < kTable);
  std::vector<uint16_t> prefix(kTable);
  std::vector<uint8_t> suffix(kTable), first(kTable);
  std::vector<uint16_t> length(kTable);
  for (unsigned k = 0; k < 256; ++k) {
    suffix[k] = first[k] = uint8_t(k);
    length[k] = 1;
  }
  const size_t limit = out.size() + most;
  unsigned width = 9, nextcode = kFirst;
  int prev = -1;
  uint32_t bits = 0;
  unsigned held = 0;
  // Appends the string of `code` to the output.
  auto emit = [&](unsigned code) {
    size_t n = length[code];
    if (n > limit - out.size()) return false;
    size_t start = out.size();
    out.resize(start + n);
    for (size_t k = n; k-- > 0;) {
      out[start + k] = suffix[code];
      code = prefix[code];
    }
    return true;
  };
  for (;;) {
    while (held < width && !in.done()) {
      bits = bits << 8 | in.next();
      held += 8;
    }
    if (held < width) break;  // the block ends without an end code
    unsigned code = (bits >> (held - width)) & ((1u << width) - 1);
    held -= width;
    if (code == kClear) {
      width = 9;
      nextcode = kFirst;
      prev = -1;
      continue;
    }
    if (code == kEnd) break;
    if (prev < 0) {
      if (code > 255 || !emit(code)) return false;
      prev = int(code);
      continue;
    }
    if (code > nextcode || (code == nextcode && nextcode >= kTable)) return false;
    if (nextcode < kTable) {
      // The new entry is the previous string and the first byte of this
      // one (of the previous one when the code is the entry itself).
      unsigned p = unsigned(prev);
      if (length[p] >= UINT16_MAX) return false;
      prefix[nextcode] = uint16_t(p);
      suffix[nextcode] = code == nextcode ? first[p] : first[code];
      first[nextcode] = first[p];
      length[nextcode] = uint16_t(length[p] + 1);
      ++nextcode;
    }
    if (!emit(code)) return false;
    prev = int(code);
    if (nextcode >= (1u << width) - 1 && width < kMaxWidth) ++width;
  }
  return true;
}

// The block at `at`, of `size` bytes on file, decoded to `want` bytes.
// Up to `surplus` bytes more are decoded and dropped: another compiler ends
// the last block of a picture with a byte past the picture.
bool block(const ipf::Bytes& file, uint64_t at, uint32_t size, size_t want, size_t surplus,
           std::vector<uint8_t>& out, std::string& error) {
  const uint8_t coding = file.at(at);
  BlockBytes in{file, at + 1, at + size};
  const size_t before = out.size();
  bool ok = false;
  switch (coding) {
    case 0:
      ok = size - 1 >= want && size - 1 - want <= surplus;
      for (size_t k = 0; ok && k < want; ++k) out.push_back(in.next());
      break;
    case 1:
      ok = runlength(in, want + surplus, out);
      break;
    case 2:
      ok = lzw(in, want + surplus, out);
      break;
    default:
      error = "a block of unknown coding " + std::to_string(coding) + " at offset " + std::to_string(at);
      return false;
  }
  ok = ok && out.size() - before >= want;
  if (!ok) {
    error = "a block at offset " + std::to_string(at) + " does not decode to its size";
    return false;
  }
  out.resize(before + want);
  return true;
}

// Whether compressed blocks start at `data`: a data size that the file
// holds, a block size of whole rows, and a first block of a known coding.
bool blocksstart(const ipf::Bytes& file, uint64_t data, size_t rowsize) {
  uint32_t size = file.le32(data);
  uint32_t blocksize = file.le16(data + 4);
  uint32_t first = file.le16(data + 6);
  return size > 3 && data + 4 + uint64_t(size) <= file.size() && blocksize > 0 && blocksize % rowsize == 0 &&
         first > 0 && first <= size - 2 && file.at(data + 8) <= 2;
}

}  // namespace

bool decodepicture(const ipf::Bytes& file, uint64_t at, Picture& out, std::string& error,
                   PictureBudget* budget) {
  out = Picture();
  if (file.le16(at) == kArray) at += 14;  // the first version of an array
  if (at + 26 > file.size()) {
    error = "the picture's header runs past the end of the file";
    return false;
  }
  uint16_t type = file.le16(at);
  if (type != kCompressed && type != kPlain) {
    error = "not a bitmap (type " + std::to_string(type) + ")";
    return false;
  }
  uint64_t info = at + 14;
  uint32_t infosize = file.le32(info);
  uint64_t width, height;
  unsigned bpp;
  if (infosize == 12) {
    width = file.le16(info + 4);
    height = file.le16(info + 6);
    bpp = file.le16(info + 10);
  } else if (infosize >= 16 && infosize <= 0x40) {
    width = file.le32(info + 4);
    height = file.le32(info + 8);
    bpp = file.le16(info + 14);
  } else {
    error = "an info header of unknown size " + std::to_string(infosize);
    return false;
  }
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) {
    error = std::to_string(bpp) + " bits per pixel";
    return false;
  }
  // The largest real pictures are about a million pixels; 16 million is
  // room to spare and caps what a damaged header can make us allocate.
  constexpr uint64_t kMaxPixels = uint64_t(1) << 24;
  if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF || width * height > kMaxPixels) {
    error = "a size of " + std::to_string(width) + "x" + std::to_string(height);
    return false;
  }
  if (budget && !budget->take(width * height)) {
    error = "past the book's budget of decoded pixels";
    return false;
  }
  const size_t rowsize = size_t((bpp * width + 31) / 32 * 4);
  const uint64_t rawsize = uint64_t(rowsize) * height;
  uint64_t palette = info + infosize;
  const unsigned entries = bpp > 8 ? 0 : 1u << bpp, entrysize = infosize == 12 ? 3 : 4;
  uint64_t data = palette + uint64_t(entries) * entrysize;
  // Another compiler writes as many zero bytes as the palette takes before
  // the palette: when the blocks do not start where they should but do
  // one palette further on, the palette is read there.
  if (type == kCompressed && entries && !blocksstart(file, data, rowsize) &&
      blocksstart(file, data + uint64_t(entries) * entrysize, rowsize)) {
    palette = data;
    data += uint64_t(entries) * entrysize;
  }

  std::vector<uint8_t> raw;
  if (type == kPlain) {
    // A plain bitmap: the file header's u32 at +10 is where the rows start.
    data = at + file.le32(at + 10);
    if (data + rawsize > file.size()) {
      error = "the picture's rows run past the end of the file";
      return false;
    }
    raw.reserve(size_t(rawsize));
    for (uint64_t k = 0; k < rawsize; ++k) raw.push_back(file.at(data + k));
  } else {
    // u32 size of what follows, u16 bytes per block, then the blocks, each
    // a u16 length and that many bytes. Every block holds at least one byte
    // and decodes to at most 65535, so the file's bytes bound the picture.
    uint32_t datasize = file.le32(data);
    size_t blocksize = file.le16(data + 4);
    uint64_t end = data + 4 + uint64_t(datasize);
    if (end > file.size()) {
      error = "the picture's data run past the end of the file";
      return false;
    }
    if (blocksize == 0 || rawsize > (uint64_t(datasize) / 3 + 1) * blocksize) {
      error = "the picture's data are too short for " + std::to_string(width) + "x" + std::to_string(height);
      return false;
    }
    raw.reserve(size_t(rawsize));
    uint64_t p = data + 6;
    while (raw.size() < rawsize) {
      uint32_t size = file.le16(p);
      p += 2;
      if (size == 0 || p + size > end) {
        error = "the picture's blocks run past its data";
        return false;
      }
      size_t want = size_t(std::min<uint64_t>(blocksize, rawsize - raw.size()));
      size_t surplus = want == rawsize - raw.size() ? rowsize - 1 : 0;
      if (!block(file, p, size, want, surplus, raw, error)) return false;
      p += size;
    }
  }

  out.width = uint32_t(width);
  out.height = uint32_t(height);
  out.bpp = bpp;
  if (entries) {
    out.palette.resize(3 * size_t(entries));
    for (unsigned k = 0; k < entries; ++k) {
      uint64_t e = palette + uint64_t(k) * entrysize;
      out.palette[3 * k] = file.at(e + 2);
      out.palette[3 * k + 1] = file.at(e + 1);
      out.palette[3 * k + 2] = file.at(e);
    }
    // The viewer paints a one-bit picture in its foreground (1 bits) and
    // background (0 bits) colours, which are the palette's first and
    // second entries: drawn by the palette as stored, nearly every such
    // picture would be its own negative.
    if (bpp == 1) std::swap_ranges(out.palette.begin(), out.palette.begin() + 3, out.palette.begin() + 3);
  }
  out.pixels.resize(size_t(width * height) * (entries ? 1 : 3));
  uint8_t* px = out.pixels.data();
  for (uint64_t y = 0; y < height; ++y) {
    const uint8_t* row = raw.data() + (height - 1 - y) * rowsize;  // bottom-up
    if (bpp == 8) {
      px = std::copy(row, row + width, px);
      continue;
    }
    for (uint64_t x = 0; x < width; ++x) {
      if (bpp > 8) {
        const uint8_t* bgr = row + x * (bpp / 8);
        *px++ = bgr[2];
        *px++ = bgr[1];
        *px++ = bgr[0];
      } else {
        unsigned bit = unsigned(x * bpp);
        *px++ = uint8_t((row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1));
      }
    }
  }
  return true;
}

bool pictureof(const ipf::Token& t, Placement& p) {
  if (t.kind != ipf::Token::Escape) return false;
  const uint8_t* d;
  if (t.type == 0x0E && t.size >= 5)
    d = t.data;
  else if (t.type == 0x0F && t.size >= 6 && t.data[0] == 0)
    d = t.data + 1;
  else
    return false;
  p.flags = d[0];
  p.offset = uint32_t(d[1] | d[2] << 8 | d[3] << 16) | uint32_t(d[4]) << 24;
  return true;
}

std::vector<uint32_t> placedpictures(const ipf::Book& book) {
  std::vector<uint32_t> order;
  std::set<uint32_t> seen;
  // A section record that several numbers share is read once: a damaged
  // book could name one big record 65,535 times.
  std::set<uint64_t> records;
  for (uint32_t n = 0; n < book.sectcount(); ++n) {
    if (!records.insert(book.sectionat(n)).second) continue;
    ipf::SectionReader r(book.section(n));
    Placement p;
    for (ipf::Token t = r.next(); t.kind != ipf::Token::End; t = r.next())
      if (pictureof(t, p) && seen.insert(p.offset).second) order.push_back(p.offset);
  }
  return order;
}

}  // namespace ipfdoc

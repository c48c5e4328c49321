#include "builder/picturebuilder.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <utility>

namespace ipfbuild {

size_t rowbytes(uint32_t width, unsigned bpp) { return (size_t(bpp) * width + 31) / 32 * 4; }

// Runs of 3 or more equal bytes as a repeat, the rest as literals of 2 to
// 128 bytes; long runs of 0x00 or 0xFF take the counted form.
ByteString runlength(const ByteString& raw) {
  ByteString out;
  size_t k = 0;
  while (k < raw.size()) {
    size_t run = 1;
    while (k + run < raw.size() && raw[k + run] == raw[k] && run < 65536) ++run;
    if (run >= 3 && run > 128 && (raw[k] == 0x00 || raw[k] == 0xFF)) {
      out.push_back(0x80);
      out.push_back(raw[k] ? 1 : 0);
      out.push_back(uint8_t((run - 1) & 0xFF));
      out.push_back(uint8_t((run - 1) >> 8));
      k += run;
    } else if (run >= 3) {
      run = std::min<size_t>(run, 128);
      out.push_back(uint8_t(run - 1));
      out.push_back(raw[k]);
      k += run;
    } else {
      size_t n = 0;
      while (k + n < raw.size() && n < 128) {
        size_t ahead = 1;
        while (k + n + ahead < raw.size() && raw[k + n + ahead] == raw[k + n] && ahead < 3) ++ahead;
        if (ahead >= 3) break;
        ++n;
      }
      // 0x80 is a control of its own: a single byte is a run of one.
      out.push_back(n == 1 ? 0 : uint8_t(0x80 | (n - 1)));
      out.insert(out.end(), raw.begin() + ptrdiff_t(k), raw.begin() + ptrdiff_t(k + n));
      k += n;
    }
  }
  return out;
}

// LZW with the help files' rules: codes most significant bit first, 9 to
// 12 bits, 256 clear, 257 end, entries from 258, the width growing one code
// early, no reset when the table is full.
ByteString lzw(const ByteString& raw) {
  ByteString out;
  uint32_t bits = 0;
  unsigned held = 0, width = 9;
  auto put = [&](unsigned code) {
    bits = bits << width | code;
    held += width;
    while (held >= 8) {
      out.push_back(uint8_t(bits >> (held - 8)));
      held -= 8;
    }
  };
  std::map<std::pair<unsigned, uint8_t>, unsigned> table;
  unsigned next = 258;
  put(256);
  if (!raw.empty()) {
    unsigned w = raw[0];
    for (size_t k = 1; k < raw.size(); ++k) {
      auto found = table.find({w, raw[k]});
      if (found != table.end()) {
        w = found->second;
        continue;
      }
      put(w);
      if (next < 4096) table[{w, raw[k]}] = next++;
      // The reader adds its entry one code later, and widens when its
      // next code reaches 2^width - 1.
      if (next - 1 >= (1u << width) - 1 && width < 12) ++width;
      w = raw[k];
    }
    put(w);
  }
  put(257);
  if (held) out.push_back(uint8_t(bits << (8 - held)));
  return out;
}

ByteString bitmap(const Bitmap& s) {
  ByteString f;
  if (s.array) {
    f = {'B', 'A', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  }
  size_t start = f.size();
  f.resize(start + 14, 0);
  f[start] = 'b';
  f[start + 1] = 'M';
  size_t info = f.size();
  if (s.longheader) {
    f.resize(info + 0x40, 0);
    put32(f, info, 0x40);
    put32(f, info + 4, s.width);
    put32(f, info + 8, s.height);
    put16(f, info + 12, 1);
    put16(f, info + 14, s.bpp);
  } else {
    f.resize(info + 12, 0);
    put32(f, info, 12);
    put16(f, info + 4, uint16_t(s.width));
    put16(f, info + 6, uint16_t(s.height));
    put16(f, info + 8, 1);
    put16(f, info + 10, s.bpp);
  }
  if (s.bpp <= 8 && s.zerosbeforepalette)
    f.resize(f.size() + (size_t(1) << s.bpp) * (s.longheader ? 4 : 3), 0);
  if (s.bpp <= 8)
    for (size_t e = 0; e < (size_t(1) << s.bpp); ++e) {
      std::array<uint8_t, 3> rgb = e < s.palette.size() ? s.palette[e] : std::array<uint8_t, 3>{};
      f.push_back(rgb[2]);
      f.push_back(rgb[1]);
      f.push_back(rgb[0]);
      if (s.longheader) f.push_back(0);
    }
  size_t row = rowbytes(s.width, s.bpp);
  // Blocks hold whole rows, at most 65535 bytes.
  size_t block =
      (s.rowsperblock ? s.rowsperblock : std::max<size_t>(1, std::min<size_t>(s.height, 65535 / row))) * row;
  size_t data = f.size();
  f.resize(data + 6, 0);
  put16(f, data + 4, uint16_t(block));
  for (size_t k = 0; k < s.rows.size(); k += block) {
    ByteString raw(s.rows.begin() + ptrdiff_t(k),
                   s.rows.begin() + ptrdiff_t(std::min(k + block, s.rows.size())));
    if (s.surplusbyte && k + block >= s.rows.size()) raw.push_back(0x5A);
    ByteString coded = s.coding == Coding::RunLength ? runlength(raw)
                       : s.coding == Coding::Lzw     ? lzw(raw)
                                                     : raw;
    size_t at = f.size();
    f.resize(at + 2, 0);
    put16(f, at, uint16_t(coded.size() + 1));
    f.push_back(uint8_t(s.coding));
    f.insert(f.end(), coded.begin(), coded.end());
  }
  put32(f, data, uint32_t(f.size() - data - 4));
  if (s.array) put32(f, 2, uint32_t(f.size()));
  return f;
}

Bitmap blackandwhite(uint32_t width, uint32_t height) {
  Bitmap p;
  p.width = width;
  p.height = height;
  p.bpp = 1;
  p.palette = {{0, 0, 0}, {255, 255, 255}};
  p.rows.assign(rowbytes(width, 1) * height, 0);
  return p;
}

}  // namespace ipfbuild

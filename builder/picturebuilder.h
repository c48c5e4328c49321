// Builds the bitmaps that help files hold: a compressed ("bM") bitmap with
// its info header, palette and rows cut into blocks, each block stored,
// run-length or LZW coded, optionally inside a bitmap array.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "builder/bookbuilder.h"

namespace ipfbuild {

enum class Coding : uint8_t { Stored = 0, RunLength = 1, Lzw = 2 };

struct Bitmap {
  uint32_t width = 0;
  uint32_t height = 0;
  uint16_t bpp = 8;
  std::vector<std::array<uint8_t, 3>> palette;  // R,G,B of each entry; 2^bpp are written
  ByteString rows;                              // bottom-up, each padded to 4 bytes
  Coding coding = Coding::Stored;
  size_t rowsperblock = 0;  // 0: as many rows as 65535 bytes hold
  bool longheader = false;  // a 64-byte info header with 4-byte palette entries
  bool array = false;       // inside a bitmap-array header
  // What another compiler writes: as many zero bytes as the palette takes
  // before the palette, and a byte past the picture in the last block.
  bool zerosbeforepalette = false;
  bool surplusbyte = false;
};

// Bytes per row: bpp x width bits, padded to 4 bytes.
size_t rowbytes(uint32_t width, unsigned bpp);
ByteString bitmap(const Bitmap& picture);
// A one-bit picture of the size given, black (0) and white (1), its rows
// all black.
Bitmap blackandwhite(uint32_t width, uint32_t height);

// The block codings, on their own (the coding byte not included).
ByteString runlength(const ByteString& raw);
ByteString lzw(const ByteString& raw);

}  // namespace ipfbuild

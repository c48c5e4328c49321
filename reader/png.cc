#include "reader/png.h"

#include <png.h>

#include <vector>

namespace ipfdoc {

namespace {

// Where libpng's callbacks write: the file's bytes, and its reason when it
// gives up.
struct Sink {
  std::string& png;
  std::string error;
};

void writebytes(png_structp png, png_bytep data, size_t n) {
  static_cast<Sink*>(png_get_io_ptr(png))->png.append(reinterpret_cast<const char*>(data), n);
}
void flushbytes(png_structp) {}
// libpng's reason is kept for the caller's message, never printed by
// libpng itself; its warnings are of no use to a reader.
void onerror(png_structp png, png_const_charp what) {
  static_cast<Sink*>(png_get_error_ptr(png))->error = what;
  png_longjmp(png, 1);
}
void onwarning(png_structp, png_const_charp) {}

// libpng reports errors by a long jump back into the function that set it
// up; writerows() keeps only plain values on its frame for that reason.
bool writerows(Sink* sink, const Picture& picture, png_bytep* rows, png_colorp colours) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, onerror, onwarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, sink, writebytes, flushbytes);
  if (picture.indexed()) {
    // The stored palette and an index per pixel, unfiltered, as palette
    // images compress best.
    png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours, int(picture.palette.size() / 3));
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  } else {
    png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  }
  // One of zlib's fast levels: over the real books the files come out a
  // fifth larger than at the default level, in three quarters of the time,
  // which keeps a library's export within a few times its text.
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool encodepng(const Picture& picture, std::string& png, std::string& error) {
  const size_t rowbytes = size_t(picture.width) * (picture.indexed() ? 1 : 3);
  std::vector<png_bytep> rows(picture.height);
  for (uint32_t y = 0; y < picture.height; ++y)
    rows[y] = const_cast<png_bytep>(picture.pixels.data() + y * rowbytes);
  std::vector<png_color> colours(picture.palette.size() / 3);
  for (size_t k = 0; k < colours.size(); ++k)
    colours[k] = {picture.palette[3 * k], picture.palette[3 * k + 1], picture.palette[3 * k + 2]};
  Sink sink{png, {}};
  if (writerows(&sink, picture, rows.data(), colours.data())) return true;
  error = sink.error.empty() ? "cannot be made as PNG" : "cannot be made as PNG: " + sink.error;
  return false;
}

}  // namespace ipfdoc

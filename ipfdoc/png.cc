#include "ipfdoc/png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace ipfdoc {

namespace {

// libpng reports errors by a long jump back into the function that set it
// up; writerows() keeps only plain values on its frame for that reason.
bool writerows(std::FILE* f, const Picture& picture, png_bytep* rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool writepng(const Picture& picture, const std::string& path, std::string& error) {
  std::vector<png_bytep> rows(picture.height);
  for (uint32_t y = 0; y < picture.height; ++y)
    rows[y] = const_cast<png_bytep>(picture.rgb.data() + size_t(y) * picture.width * 3);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    error = std::strerror(errno);
    return false;
  }
  bool ok = writerows(f, picture, rows.data());
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    error = "cannot be written";
    std::remove(path.c_str());
  }
  return ok;
}

}  // namespace ipfdoc

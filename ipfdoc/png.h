// Pictures written as PNG files, through libpng.
#pragma once

#include <string>

#include "ipfdoc/picture.h"

namespace ipfdoc {

// Writes `picture` to `path` as an 8-bit RGB PNG; false with `error` set
// when the file cannot be written.
bool writepng(const Picture& picture, const std::string& path, std::string& error);

}  // namespace ipfdoc

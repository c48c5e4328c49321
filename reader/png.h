// Pictures as PNG files, made through libpng.
#pragma once

#include <string>

#include "reader/picture.h"

namespace ipfdoc {

// Appends `picture` to `png` as a PNG file (8 bits per channel, the
// palette kept); false with `error` set to libpng's reason when it cannot.
bool encodepng(const Picture& picture, std::string& png, std::string& error);

}  // namespace ipfdoc

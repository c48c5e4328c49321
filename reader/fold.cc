#include "reader/fold.h"

namespace ipfdoc {

std::string foldcase(const std::string& s) {
  std::string out = s;
  for (size_t k = 0; k < out.size(); ++k) {
    unsigned char b = static_cast<unsigned char>(out[k]);
    if (b >= 'A' && b <= 'Z') {
      out[k] = char(b - 'A' + 'a');
      continue;
    }
    if (k + 1 >= out.size()) break;
    unsigned char c = static_cast<unsigned char>(out[k + 1]);
    if (b == 0xC3 && c >= 0x80 && c <= 0x9E && c != 0x97) {  // À-Þ but ×
      out[k + 1] = char(c + 0x20);
    } else if (b == 0xCE && c >= 0x91 && c <= 0x9F) {  // Α-Ο
      out[k + 1] = char(c + 0x20);
    } else if (b == 0xCE && c >= 0xA0 && c <= 0xA9 && c != 0xA2) {  // Π-Ω
      out[k] = char(0xCF);
      out[k + 1] = char(c - 0x20);
    } else if (b == 0xD0 && c >= 0x90 && c <= 0x9F) {  // А-П
      out[k + 1] = char(c + 0x20);
    } else if (b == 0xD0 && c >= 0xA0 && c <= 0xAF) {  // Р-Я
      out[k] = char(0xD1);
      out[k + 1] = char(c - 0x20);
    } else if (b == 0xD0 && c >= 0x80 && c <= 0x8F) {  // Ѐ-Џ
      out[k] = char(0xD1);
      out[k + 1] = char(c + 0x10);
    }
    if (b >= 0xC0) ++k;
  }
  return out;
}

}  // namespace ipfdoc

#include "reader/json.h"

#include <cstdio>

namespace ipfdoc {

std::string jsonstring(std::string_view utf8) {
  std::string out = "\"";
  auto escape = [&](unsigned code) {
    char esc[8];
    std::snprintf(esc, sizeof esc, "\\u%04x", code);
    out += esc;
  };
  for (size_t k = 0; k < utf8.size(); ++k) {
    const char c = utf8[k];
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      default: {
        // Control characters escaped, C1 (U+0080 to U+009F) and DEL too:
        // a line of JSON shown on a terminal cannot act on it.
        const unsigned char u = static_cast<unsigned char>(c);
        const unsigned char next = k + 1 < utf8.size() ? static_cast<unsigned char>(utf8[k + 1]) : 0;
        if (u < 0x20 || u == 0x7F) {
          escape(u);
        } else if (u == 0xC2 && next >= 0x80 && next < 0xA0) {
          escape(next);
          ++k;
        } else {
          out += c;
        }
      }
    }
  }
  return out + "\"";
}

}  // namespace ipfdoc

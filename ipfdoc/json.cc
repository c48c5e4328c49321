/*
 * Quotes a string for JSON, escaping quotes, backslashes and control characters and copying other
 * bytes unchanged.
 */
#include "ipfdoc/json.h"

#include <cstdio>

namespace ipfdoc {

std::string jsonstring(std::string_view utf8) {
  std::string out = "\"";
  for (char c : utf8) {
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
      default:
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass this test
        // without the cast.
        if (static_cast<unsigned char>(c) < 0x20) {
          char esc[8];
          std::snprintf(esc, sizeof esc, "\\u%04x", unsigned(static_cast<unsigned char>(c)));
          out += esc;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

}  // namespace ipfdoc

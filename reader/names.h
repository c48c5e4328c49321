// Bytes of no known encoding as text: file names, and the messages that
// hold them.
#pragma once

#include <string>
#include <string_view>

namespace ipfdoc {

// `bytes` as UTF-8: each byte that is not part of a well-formed UTF-8
// sequence becomes U+FFFD.
std::string utf8name(std::string_view bytes);

// utf8name(), with each control character (C0, DEL and C1) written as the
// octal escapes of its bytes (ESC as \033), as `ls -b` does: such a name
// cannot act on the terminal that shows it, nor break a line.
std::string printable(std::string_view bytes);

}  // namespace ipfdoc

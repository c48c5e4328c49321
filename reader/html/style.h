// The one stylesheet of an exported site (DIR/ipfdoc.css): the page for
// reading on a screen wide or narrow, light or dark, and for printing.
#pragma once

namespace ipfdoc {

extern const char kStyle[];

}  // namespace ipfdoc

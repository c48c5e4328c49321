#include "reader/pagefold.h"

#include "reader/fold.h"

namespace ipfdoc {

PageFold::PageFold(const CodePage& page, bool exact) {
  for (int b = 0; b < 256; ++b) {
    const std::string& g = page.glyph(uint8_t(b));
    shown_[b] = !g.empty();
    // The first byte that shows as this character stands for all of them.
    const std::string key = searchfold(g, !exact);
    auto chars = [](const std::string& u) {
      size_t n = 0;
      for (char c : u) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      return n;
    };
    expands_ = expands_ || chars(key) > chars(g);
    auto first = standins_.emplace(key, uint8_t(b)).first;
    standin_[b] = first->second;
    unsigned char c = key.empty() ? 0 : static_cast<unsigned char>(key[0]);
    word_[b] =
        c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  }
}

bool PageFold::encode(std::string_view utf8, std::string& out) const {
  for (size_t k = 0; k < utf8.size();) {
    unsigned char lead = static_cast<unsigned char>(utf8[k]);
    size_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    std::string_view c = utf8.substr(k, n);
    k += n;
    auto found = standins_.find(std::string(c));
    if (c.empty() || found == standins_.end()) return false;
    out += char(found->second);
  }
  return true;
}

char* PageFold::put(const uint8_t* s, size_t n, char* to) const {
  for (size_t k = 0; k < n; ++k) {
    *to = char(standin_[s[k]]);
    // A byte not shown is written but not stepped over, so the next one overwrites it.
    to += shown_[s[k]] ? 1 : 0;
  }
  return to;
}

void PageFold::append(const uint8_t* s, size_t n, std::string& out) const {
  size_t at = out.size();
  out.resize(at + n);
  out.resize(size_t(put(s, n, &out[at]) - out.data()));
}

}  // namespace ipfdoc

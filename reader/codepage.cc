#include "reader/codepage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace ipfdoc {

namespace {

// The double-byte pages; the others are single-byte.
bool doublebyte(int number) {
  for (int n : {932, 942, 943, 949, 950, 1381, 1386})
    if (n == number) return true;
  return false;
}

// The glyphs of the PC code pages for bytes 0x00-0x1F (0x00 stays empty).
const char* const kControlGlyphs[32] = {
    "",  "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "\t", "\n", "♂", "♀", "",  "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓",  "→",  "←", "∟", "↔", "▲", "▼",
};
const char kDelete[] = "⌂";
const char kReplacement[] = "\xEF\xBF\xBD";

}  // namespace

std::unique_ptr<CodePage> CodePage::open(int number) {
  std::unique_ptr<CodePage> page(new CodePage(number, !doublebyte(number)));
  if (!page->decoder_.open(number)) return nullptr;
  if (page->singlebyte_)
    for (int b = 0; b < 256; ++b) {
      uint8_t byte = uint8_t(b);
      if (b < 0x20 || b == 0x7F)
        page->table_[b] = b == 0x7F ? kDelete : kControlGlyphs[b];
      else
        page->decoder_.decode(page->table_[b], &byte, 1);
      // A C1 control that the page maps a byte to would act on a
      // terminal.
      std::string& g = page->table_[b];
      if (g.size() == 2 && uint8_t(g[0]) == 0xC2 && uint8_t(g[1]) < 0xA0) g = kReplacement;
      Fixed& to = page->fixed_[b];
      to = Fixed{};
      page->fits_ = page->fits_ && g.size() < sizeof to.utf8;
      to.size = uint8_t(std::min(g.size(), sizeof to.utf8 - 1));
      std::memcpy(to.utf8, g.data(), to.size);
    }
  return page;
}

void CodePage::append(std::string& out, const uint8_t* s, size_t n) const {
  if (!singlebyte_) return convert(out, s, n);
  if (!fits_) {
    for (size_t k = 0; k < n; ++k) out += table_[s[k]];
    return;
  }
  size_t at = out.size();
  out.resize(at + 3 * n + 1);  // one byte for the last fixed copy
  char* const start = &out[0];
  char* to = start + at;
  for (size_t k = 0; k < n; ++k) {
    const Fixed& c = fixed_[s[k]];
    std::memcpy(to, c.utf8, sizeof c.utf8);
    to += c.size;
  }
  out.resize(size_t(to - start));
}

// Through the system's converter, with the control characters that
// the converter passes through shown as a single-byte page shows them: C0 and DEL
// as their glyphs (tab and line feed kept, carriage return dropped), C1 as
// U+FFFD. Nothing that a book holds can act on a terminal.
void CodePage::convert(std::string& out, const uint8_t* s, size_t n) const {
  const size_t at = out.size();
  decoder_.decode(out, s, n);
  auto control = [](uint8_t c) { return c < 0x20 || c == 0x7F || c == 0xC2; };
  size_t k = at;
  while (k < out.size() && !control(uint8_t(out[k]))) ++k;
  if (k == out.size()) return;
  std::string tail = out.substr(k);
  out.resize(k);
  for (size_t i = 0; i < tail.size(); ++i) {
    uint8_t c = uint8_t(tail[i]);
    if (c < 0x20)
      out += kControlGlyphs[c];
    else if (c == 0x7F)
      out += kDelete;
    else if (c == 0xC2 && i + 1 < tail.size() && uint8_t(tail[i + 1]) < 0xA0)
      out += kReplacement, ++i;
    else
      out += char(c);
  }
}

}  // namespace ipfdoc

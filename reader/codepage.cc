#include "reader/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace ipfdoc {

namespace {

// iconv's name for an OS/2 code page, and whether the page is single-byte.
struct Page {
  int number;
  const char* name;
  bool singlebyte;
};
const Page kPages[] = {
    {437, "CP437", true},   {850, "CP850", true},  {852, "CP852", true},  {855, "CP855", true},
    {857, "CP857", true},   {860, "CP860", true},  {861, "CP861", true},  {862, "CP862", true},
    {863, "CP863", true},   {864, "CP864", true},  {865, "CP865", true},  {866, "CP866", true},
    {869, "CP869", true},   {874, "CP874", true},  {932, "CP932", false}, {942, "IBM943", false},
    {943, "IBM943", false}, {949, "CP949", false}, {950, "CP950", false}, {1381, "GBK", false},
    {1386, "GBK", false},
};

// The glyphs of the PC code pages for bytes 0x00-0x1F (0x00 stays empty).
const char* const kControlGlyphs[32] = {
    "",  "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "\t", "\n", "♂", "♀", "",  "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓",  "→",  "←", "∟", "↔", "▲", "▼",
};
const char kDelete[] = "⌂";
const char kReplacement[] = "\xEF\xBF\xBD";

}  // namespace

std::unique_ptr<CodePage> CodePage::open(int number) {
  for (const Page& p : kPages) {
    if (p.number != number) continue;
    iconv_t cd = iconv_open("UTF-8", p.name);
    if (cd == iconv_t(-1)) return nullptr;
    std::unique_ptr<CodePage> page(new CodePage(number, cd, p.singlebyte));
    if (p.singlebyte)
      for (int b = 0; b < 256; ++b) {
        uint8_t byte = uint8_t(b);
        if (b < 0x20 || b == 0x7F)
          page->table_[b] = b == 0x7F ? kDelete : kControlGlyphs[b];
        else
          page->iconvert(page->table_[b], &byte, 1);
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
  return nullptr;
}

CodePage::~CodePage() { iconv_close(iconv_t(cd_)); }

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

// Through iconv, as convert() does, with the control characters that
// iconv passes through shown as a single-byte page shows them: C0 and DEL
// as their glyphs (tab and line feed kept, carriage return dropped), C1 as
// U+FFFD. Nothing that a book holds can act on a terminal.
void CodePage::convert(std::string& out, const uint8_t* s, size_t n) const {
  const size_t at = out.size();
  iconvert(out, s, n);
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

// Through iconv; a byte or sequence the page does not map becomes U+FFFD.
void CodePage::iconvert(std::string& out, const uint8_t* s, size_t n) const {
  iconv_t cd = iconv_t(cd_);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* in = reinterpret_cast<char*>(const_cast<uint8_t*>(s));
  size_t inleft = n;
  while (inleft > 0) {
    char buf[1024];
    char* to = buf;
    size_t outleft = sizeof buf;
    size_t r = iconv(cd, &in, &inleft, &to, &outleft);
    out.append(buf, size_t(to - buf));
    if (r == size_t(-1) && errno != E2BIG) {
      out += kReplacement;
      ++in;
      --inleft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
}

}  // namespace ipfdoc

#include "reader/fold.h"

#include <algorithm>
#include <cstdint>

namespace ipfdoc {

namespace {

// The small letter of the two-byte character b c, in place: Latin-1,
// Greek and Cyrillic capitals.
void foldpair(char& b0, char& c0) {
  const unsigned char b = static_cast<unsigned char>(b0), c = static_cast<unsigned char>(c0);
  if (b == 0xC3 && c >= 0x80 && c <= 0x9E && c != 0x97) {  // À-Þ but ×
    c0 = char(c + 0x20);
  } else if (b == 0xCE && c >= 0x91 && c <= 0x9F) {  // Α-Ο
    c0 = char(c + 0x20);
  } else if (b == 0xCE && c >= 0xA0 && c <= 0xA9 && c != 0xA2) {  // Π-Ω
    b0 = char(0xCF);
    c0 = char(c - 0x20);
  } else if (b == 0xD0 && c >= 0x90 && c <= 0x9F) {  // А-П
    c0 = char(c + 0x20);
  } else if (b == 0xD0 && c >= 0xA0 && c <= 0xAF) {  // Р-Я
    b0 = char(0xD1);
    c0 = char(c - 0x20);
  } else if (b == 0xD0 && c >= 0x80 && c <= 0x8F) {  // Ѐ-Џ
    b0 = char(0xD1);
    c0 = char(c + 0x10);
  }
}

// The base letters (or marks) of the Arabic presentation forms U+FE70 to
// U+FEFC, one entry each: a mark's forms to the mark, a letter's isolated,
// final, initial and medial forms to the letter, the lam-alef ligatures to
// their two letters; 0 for the code points that are no form.
constexpr char16_t kArabic[][2] = {
    // FE70-FE7F: tanween and harakat, isolated and medial.
    {0x064B},
    {0x064B},
    {0x064C},
    {0},
    {0x064D},
    {0},
    {0x064E},
    {0x064E},
    {0x064F},
    {0x064F},
    {0x0650},
    {0x0650},
    {0x0651},
    {0x0651},
    {0x0652},
    {0x0652},
    // FE80-FEFC: the letters.
    {0x0621},
    {0x0622},
    {0x0622},
    {0x0623},
    {0x0623},
    {0x0624},
    {0x0624},
    {0x0625},
    {0x0625},
    {0x0626},
    {0x0626},
    {0x0626},
    {0x0626},
    {0x0627},
    {0x0627},
    {0x0628},
    {0x0628},
    {0x0628},
    {0x0628},
    {0x0629},
    {0x0629},
    {0x062A},
    {0x062A},
    {0x062A},
    {0x062A},
    {0x062B},
    {0x062B},
    {0x062B},
    {0x062B},
    {0x062C},
    {0x062C},
    {0x062C},
    {0x062C},
    {0x062D},
    {0x062D},
    {0x062D},
    {0x062D},
    {0x062E},
    {0x062E},
    {0x062E},
    {0x062E},
    {0x062F},
    {0x062F},
    {0x0630},
    {0x0630},
    {0x0631},
    {0x0631},
    {0x0632},
    {0x0632},
    {0x0633},
    {0x0633},
    {0x0633},
    {0x0633},
    {0x0634},
    {0x0634},
    {0x0634},
    {0x0634},
    {0x0635},
    {0x0635},
    {0x0635},
    {0x0635},
    {0x0636},
    {0x0636},
    {0x0636},
    {0x0636},
    {0x0637},
    {0x0637},
    {0x0637},
    {0x0637},
    {0x0638},
    {0x0638},
    {0x0638},
    {0x0638},
    {0x0639},
    {0x0639},
    {0x0639},
    {0x0639},
    {0x063A},
    {0x063A},
    {0x063A},
    {0x063A},
    {0x0641},
    {0x0641},
    {0x0641},
    {0x0641},
    {0x0642},
    {0x0642},
    {0x0642},
    {0x0642},
    {0x0643},
    {0x0643},
    {0x0643},
    {0x0643},
    {0x0644},
    {0x0644},
    {0x0644},
    {0x0644},
    {0x0645},
    {0x0645},
    {0x0645},
    {0x0645},
    {0x0646},
    {0x0646},
    {0x0646},
    {0x0646},
    {0x0647},
    {0x0647},
    {0x0647},
    {0x0647},
    {0x0648},
    {0x0648},
    {0x0649},
    {0x0649},
    {0x064A},
    {0x064A},
    {0x064A},
    {0x064A},
    {0x0644, 0x0622},
    {0x0644, 0x0622},
    {0x0644, 0x0623},
    {0x0644, 0x0623},
    {0x0644, 0x0625},
    {0x0644, 0x0625},
    {0x0644, 0x0627},
    {0x0644, 0x0627}};
static_assert(sizeof kArabic / sizeof kArabic[0] == 0xFEFD - 0xFE70, "one entry per code point");

void put(uint32_t c, std::string& out) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | c >> 6);
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xE0 | c >> 12);
    out += char(0x80 | (c >> 6 & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// The length of the UTF-8 character that starts with `lead`.
size_t charlength(unsigned char lead) { return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

// Appends the folding of the character at utf8[k], of n bytes.
void foldchar(std::string_view utf8, size_t k, size_t n, bool cases, std::string& out) {
  const unsigned char b = static_cast<unsigned char>(utf8[k]);
  if (n == 1) {
    out += cases ? asciilower(char(b)) : char(b);
    return;
  }
  if (n == 2 && b == 0xC2 && static_cast<unsigned char>(utf8[k + 1]) == 0xA0) {
    out += ' ';
    return;
  }
  if (n == 3 && b == 0xEF) {
    const uint32_t c =
        uint32_t(b & 0x0F) << 12 | uint32_t(utf8[k + 1] & 0x3F) << 6 | uint32_t(utf8[k + 2] & 0x3F);
    if (c >= 0xFE70 && c <= 0xFEFC && kArabic[c - 0xFE70][0]) {
      for (char16_t base : kArabic[c - 0xFE70])
        if (base) put(base, out);
      return;
    }
  }
  const size_t at = out.size();
  out.append(utf8.data() + k, n);
  if (cases && n == 2) foldpair(out[at], out[at + 1]);
}

}  // namespace

std::string searchfold(std::string_view utf8, bool cases) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t k = 0; k < utf8.size();) {
    // ASCII, by far the most of it, a run at a time.
    size_t end = k;
    while (end < utf8.size() && static_cast<unsigned char>(utf8[end]) < 0x80) ++end;
    if (end > k) {
      const size_t at = out.size();
      out.append(utf8.data() + k, end - k);
      if (cases)
        for (size_t j = at; j < out.size(); ++j) out[j] = asciilower(out[j]);
      k = end;
      continue;
    }
    const size_t n = std::min(charlength(static_cast<unsigned char>(utf8[k])), utf8.size() - k);
    foldchar(utf8, k, n, cases, out);
    k += n;
  }
  return out;
}

size_t sourceoffset(std::string_view utf8, size_t folded, bool cases) {
  std::string out;
  size_t k = 0;
  while (k < utf8.size() && out.size() < folded) {
    const size_t n = std::min(charlength(static_cast<unsigned char>(utf8[k])), utf8.size() - k);
    foldchar(utf8, k, n, cases, out);
    k += n;
  }
  return k;
}

std::string arabicbases_js() {
  std::string js = "[";
  for (const auto& base : kArabic) {
    std::string s;
    for (char16_t c : base)
      if (c)
        s += "\\u0" + std::string(1, "0123456789ABCDEF"[c >> 8 & 15]) + "0123456789ABCDEF"[c >> 4 & 15] +
             "0123456789ABCDEF"[c & 15];
    js += "'" + s + "',";
  }
  js.back() = ']';
  return js;
}

}  // namespace ipfdoc

#include "reader/fulltext/indexwords.h"

#include <cstdint>
#include <string>

namespace ipfdoc {

namespace {

// ASCII punctuation; '_' is a letter, as in C names.
bool punct7(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`' && c != '_') ||
         (c >= '{' && c <= '~');
}

bool space7(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Punctuation and symbols past ASCII: Latin-1's, general punctuation,
// arrows, mathematical signs, box drawing and shapes, CJK and full-width
// punctuation. They part words as ASCII punctuation does.
bool symbol(uint32_t c) {
  return (c >= 0xA1 && c <= 0xBF && c != 0xAA && c != 0xB5 && c != 0xBA) || c == 0xD7 || c == 0xF7 ||
         (c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF01 && c <= 0xFF0F) || (c >= 0xFF1A && c <= 0xFF20) || (c >= 0xFF3B && c <= 0xFF40) ||
         (c >= 0xFF5B && c <= 0xFF65);
}

// Kana, CJK ideographs, Hangul syllables, compatibility ideographs and
// half-width kana: written without spaces between words.
bool unspaced(uint32_t c) {
  return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF66 && c <= 0xFF9F);
}

// The code point at s[k] and its length in bytes.
uint32_t decode(std::string_view s, size_t k, size_t& n) {
  const unsigned char b = static_cast<unsigned char>(s[k]);
  n = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  if (k + n > s.size()) n = s.size() - k;
  if (n == 1) return b;
  uint32_t c = b & (0x7F >> n);
  for (size_t j = 1; j < n; ++j) c = c << 6 | (static_cast<unsigned char>(s[k + j]) & 0x3F);
  return c;
}

// The keys of a word: its pieces between ASCII punctuation, and in a run
// of unspaced characters each character and each pair.
void wordkeys(std::string_view w, const std::function<void(std::string_view)>& key) {
  size_t piece = 0;                      // where the piece being read starts
  size_t prev = std::string_view::npos;  // the unspaced character before
  for (size_t k = 0, n = 1; k <= w.size(); k += n) {
    n = 1;
    const uint32_t c = k < w.size() ? decode(w, k, n) : ' ';
    const bool cut = k == w.size() || (n == 1 ? punct7(w[k]) : symbol(c));
    if (!cut && unspaced(c)) {
      if (k > piece && prev == std::string_view::npos) key(w.substr(piece, k - piece));
      key(w.substr(k, n));
      if (prev != std::string_view::npos) key(w.substr(prev, k + n - prev));
      prev = k;
      piece = k + n;
      continue;
    }
    prev = std::string_view::npos;
    if (cut) {
      if (k > piece) key(w.substr(piece, k - piece));
      piece = k + n;
    }
  }
}

// A key is at most kKeyChars characters: nobody types a longer word, and
// a book of glued words must not make an index of megabyte keys.
constexpr size_t kKeyChars = 32;

std::string_view cut(std::string_view key) {
  size_t chars = 0, k = 0;
  for (size_t n; k < key.size() && chars < kKeyChars; k += n, ++chars) decode(key, k, n);
  return key.substr(0, k);
}

}  // namespace

void eachkey(std::string_view folded, const std::function<void(std::string_view)>& key) {
  for (size_t k = 0; k < folded.size();) {
    while (k < folded.size() && space7(folded[k])) ++k;
    size_t end = k;
    while (end < folded.size() && !space7(folded[end])) ++end;
    wordkeys(folded.substr(k, end - k), [&](std::string_view piece) { key(cut(piece)); });
    k = end;
  }
}

const char kQueryKeysScript[] =
    "function ipfdocFold(s) {\n"
    "  var out = '';\n"
    "  for (var ch of s) {\n"
    "    var c = ch.codePointAt(0);\n"
    "    if ((c >= 0x41 && c <= 0x5A) || (c >= 0xC0 && c <= 0xDE && c !== 0xD7) ||\n"
    "        (c >= 0x391 && c <= 0x3A9 && c !== 0x3A2) || (c >= 0x410 && c <= 0x42F)) c += 0x20;\n"
    "    else if (c >= 0x400 && c <= 0x40F) c += 0x50;\n"
    "    else if (c === 0xA0) c = 0x20;\n"
    "    else if (c >= 0xFE70 && c <= 0xFEFC && ipfdocArabic[c - 0xFE70]) { out += ipfdocArabic[c - 0xFE70]; "
    "continue; }\n"
    "    out += String.fromCodePoint(c);\n"
    "  }\n"
    "  return out;\n"
    "}\n"
    "function ipfdocSymbol(c) {\n"
    "  return (c >= 0xA1 && c <= 0xBF && c !== 0xAA && c !== 0xB5 && c !== 0xBA) || c === 0xD7 || c === 0xF7 "
    "||\n"
    "         (c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFE30 && c <= 0xFE4F) "
    "||\n"
    "         (c >= 0xFF01 && c <= 0xFF0F) || (c >= 0xFF1A && c <= 0xFF20) || (c >= 0xFF3B && c <= 0xFF40) "
    "||\n"
    "         (c >= 0xFF5B && c <= 0xFF65);\n"
    "}\n"
    "function ipfdocUnspaced(c) {\n"
    "  return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) "
    "||\n"
    "         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF66 && c <= 0xFF9F);\n"
    "}\n"
    "// The keys that a heading must hold to match: the pieces of each word\n"
    "// between ASCII punctuation ('_' is a letter); in unspaced scripts each\n"
    "// pair of characters, a lone character by itself.\n"
    "function ipfdocKeys(query) {\n"
    "  var keys = [], piece = '', run = [];\n"
    "  var flush = function () {\n"
    "    if (piece) keys.push(piece);\n"
    "    piece = '';\n"
    "    if (run.length === 1) keys.push(run[0]);\n"
    "    for (var k = 1; k < run.length; ++k) keys.push(run[k - 1] + run[k]);\n"
    "    run = [];\n"
    "  };\n"
    "  var cut = function (k) { return Array.from(k).slice(0, 32).join(''); };\n"
    "  Array.from(ipfdocFold(query) + ' ').forEach(function (ch) {\n"
    "    if (/^[ \\t\\n\\r!-\\/:-@\\[-^`{-~]$/.test(ch) || ipfdocSymbol(ch.codePointAt(0))) {\n"
    "      flush();\n"
    "    } else if (ipfdocUnspaced(ch.codePointAt(0))) {\n"
    "      if (piece) keys.push(piece);\n"
    "      piece = '';\n"
    "      run.push(ch);\n"
    "    } else {\n"
    "      if (run.length) flush();\n"
    "      piece += ch;\n"
    "    }\n"
    "  });\n"
    "  return keys.map(cut);\n"
    "}\n";

}  // namespace ipfdoc

// The section reader: one walk over a section's encoded text, yielding its
// tokens in order. Text codes:
//   0x00-0xF9  a word: entry `code` of the local word list (no word when
//              the list is shorter)
//   0xFA       paragraph break
//   0xFB       centre (the exact renderer writes nothing for it)
//   0xFC       spacing toggle
//   0xFD       line break
//   0xFE       a blank
//   0xFF L T   an escape of L bytes after the 0xFF, L counting itself and
//              the type byte T; its data are the L - 2 bytes after T
// An escape whose bytes run past the end of the text ends the text. Every
// read stays inside the section's text.
#pragma once

#include <cstdint>

#include "helpfile/book.h"

namespace ipf {

// Codes below this are word codes.
constexpr uint32_t kWordCodes = 0xFA;

struct Token {
  enum Kind { Word, ParagraphBreak, Centre, SpacingToggle, LineBreak, Blank, Escape, End };
  Kind kind = End;
  uint32_t word = 0;              // Word: the dictionary word number
  bool known = false;             // Word: the local word list holds the code
  uint8_t type = 0;               // Escape: its type byte (0 for an escape of length 1)
  const uint8_t* data = nullptr;  // Escape: its data bytes
  uint32_t size = 0;              // Escape: how many
  uint32_t length = 0;            // Escape: its length byte
};

class SectionReader {
 public:
  explicit SectionReader(const SectionView& section) : s_(section) {}

  // The next token; End at the end of the text (and ever after).
  inline Token next();

  // For renderers that take runs of word codes themselves: the text, and
  // the position of the next code, which they may move on over word codes.
  const uint8_t* text() const { return s_.text; }
  uint32_t size() const { return s_.textsize; }
  uint32_t pos() const { return pos_; }
  void skipto(uint32_t pos) { pos_ = pos; }
  const SectionView& section() const { return s_; }

 private:
  SectionView s_;
  uint32_t pos_ = 0;
};

// Inline: the exact renderer calls it for every code that is not a word.
Token SectionReader::next() {
  Token t;
  if (pos_ >= s_.textsize) return t;
  uint8_t code = s_.text[pos_++];
  static constexpr Token::Kind kControls[] = {Token::ParagraphBreak, Token::Centre, Token::SpacingToggle,
                                              Token::LineBreak, Token::Blank};
  if (code >= kWordCodes && code < 0xFF) {
    t.kind = kControls[code - kWordCodes];
    return t;
  }
  if (code < kWordCodes) {
    t.kind = Token::Word;
    t.known = code < s_.listsize;
    if (t.known) t.word = s_.word(code);
    return t;
  }
  // 0xFF: the length byte, then length - 1 more bytes.
  uint32_t at = pos_;
  if (at >= s_.textsize || at + s_.text[at] > s_.textsize) {
    pos_ = s_.textsize;
    return t;
  }
  t.kind = Token::Escape;
  t.length = s_.text[at];
  pos_ = at + t.length;
  if (t.length >= 2) {
    t.type = s_.text[at + 1];
    t.data = s_.text + at + 2;
    t.size = t.length - 2;
  }
  return t;
}

}  // namespace ipf

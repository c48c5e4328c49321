/*
 * Splits a section's encoded text into tokens, one a call, by moving pos_ past the bytes each
 * token took; a default Token, of kind End, reports the end.
 */
#include "helpfile/section.h"

namespace ipf {

Token SectionReader::next() {
  Token t;
  if (pos_ >= s_.textsize) return t;
  uint8_t code = s_.text[pos_++];
  switch (code) {
    case 0xFA:
      t.kind = Token::ParagraphBreak;
      return t;
    case 0xFB:
      t.kind = Token::Centre;
      return t;
    case 0xFC:
      t.kind = Token::SpacingToggle;
      return t;
    case 0xFD:
      t.kind = Token::LineBreak;
      return t;
    case 0xFE:
      t.kind = Token::Blank;
      return t;
    case 0xFF: {
      // The length byte, then length - 1 more bytes.
      uint32_t at = pos_;
      // The length counts its own byte, so an escape may end exactly at the end: at 7 with length
      // 3 fits a text of 10.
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
    default:
      t.kind = Token::Word;
      t.known = code < s_.listsize;
      if (t.known) t.word = s_.word(code);
      return t;
  }
}

}  // namespace ipf

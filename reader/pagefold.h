// Searching the stored bytes of a single-byte page as if they were its
// UTF-8 text. Each byte stands for the character the page shows it as,
// folded as the search folds (reader/fold.h): bytes whose characters fold
// alike get one stand-in. So a book's dictionary and titles can be
// searched without converting them, and only the headings that may hold
// the pattern are converted and matched as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "reader/codepage.h"

namespace ipfdoc {

class PageFold {
 public:
  // `page` is single-byte; `exact` keeps the case.
  PageFold(const CodePage& page, bool exact);

  // The stand-ins of the characters of `utf8` (already folded when the
  // search folds case). False when a character is none the page shows.
  bool encode(std::string_view utf8, std::string& out) const;
  // The stand-in shows as a character of a word (for whole-word matches):
  // a letter or digit of ASCII, '_', or any character past ASCII.
  bool word(uint8_t standin) const { return word_[standin]; }
  // Some byte shows as a character that folds to two (code page 864's
  // lam-alef ligatures): text in stand-ins would not match its folding.
  bool expands() const { return expands_; }
  // The stand-in of a stored byte, and whether the byte shows at all.
  uint8_t standin(uint8_t b) const { return standin_[b]; }
  bool shown(uint8_t b) const { return shown_[b]; }
  // Appends the stand-ins of n stored bytes, leaving out the bytes shown
  // as nothing (0x00, 0x0D), so that text reads as it shows.
  void append(const uint8_t* s, size_t n, std::string& out) const;
  // The same written at `to`, which has room for n bytes; returns the end.
  char* put(const uint8_t* s, size_t n, char* to) const;

 private:
  uint8_t standin_[256];
  bool shown_[256];
  bool word_[256];
  bool expands_ = false;
  std::map<std::string, uint8_t> standins_;  // a character, folded, and its stand-in
};

}  // namespace ipfdoc

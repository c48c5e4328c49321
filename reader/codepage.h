// Text of a book's code page as UTF-8, through the system's converter.
//
// Bytes 0x01-0x1F and 0x7F show as the glyphs the PC code pages draw for
// them (0x07 a bullet, 0x10 a right pointer, ...), except tab, which
// stays, 0x0A, a line break, and 0x0D, which is dropped; on double-byte
// pages too. No C1 control comes out: the text can be sent to a terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "os/os.h"

namespace ipfdoc {

class CodePage {
 public:
  // The converter for an OS/2 code page number; null when the system has
  // none for it.
  static std::unique_ptr<CodePage> open(int number);
  CodePage(const CodePage&) = delete;
  CodePage& operator=(const CodePage&) = delete;

  int number() const { return number_; }
  bool singlebyte() const { return singlebyte_; }
  // What a byte of a single-byte page shows as, in UTF-8 (empty for the
  // bytes shown as nothing).
  const std::string& glyph(uint8_t b) const { return table_[b]; }
  // Appends the UTF-8 of n stored bytes; a byte or sequence the page does
  // not map becomes U+FFFD.
  void append(std::string& out, const uint8_t* s, size_t n) const;
  std::string utf8(const uint8_t* s, size_t n) const {
    std::string out;
    append(out, s, n);
    return out;
  }

 private:
  CodePage(int number, bool singlebyte) : number_(number), singlebyte_(singlebyte) {}
  void convert(std::string& out, const uint8_t* s, size_t n) const;

  int number_;
  ipf::os::Decoder decoder_;
  bool singlebyte_;
  // A single-byte page is converted through a table of the UTF-8 of each
  // byte, made once through the converter: a lookup per byte instead of a call.
  // `fixed_` holds the same in 4 bytes each, so that a character is
  // copied as 4 fixed bytes; that needs every one to be at most 3 bytes
  // long (`fits`), as the characters of these pages are.
  std::string table_[256];
  struct Fixed {
    char utf8[4];
    uint8_t size;
  };
  Fixed fixed_[256];
  bool fits_ = true;
};

}  // namespace ipfdoc

// Builds help files for tests: headings, sections with their text codes and
// local word lists, and a dictionary in; the exact bytes of the file out.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace ipftest {

using Bytes = std::vector<uint8_t>;

struct Heading {
  uint8_t flags = 0;  // level in bits 0-3, plus mark in bit 7
  Bytes extra;        // bytes between the section count and the numbers
  std::vector<uint16_t> sections;
  std::string title;
  Bytes raw;  // when not empty: the whole entry, as it stands
};

struct Section {
  Bytes text;
  std::vector<uint16_t> words;   // local word list: dictionary word numbers
  Bytes head = {0, 0, 0, 0, 0};  // the five bytes before the word count
};

class Book;

// Encoded text of one section, with its local word list.
class Text {
 public:
  explicit Text(Book& book) : book_(&book) {}

  Text& say(const std::string& words);  // word codes, one per blank-separated word
  Text& code(uint8_t c);                // any raw byte
  Text& wordcode(uint16_t dictword);    // a code for dictionary word number
  Text& br() { return code(0xFD); }
  Text& para() { return code(0xFA); }
  Text& blank() { return code(0xFE); }
  Text& toggle() { return code(0xFC); }
  Text& escape(std::initializer_list<uint8_t> bytes);  // 0xFF, then the bytes
  Text& flush() { return escape({3, 0x1A, 0}); }
  Text& indent(uint8_t n) { return escape({3, 0x02, n}); }
  Text& monoon() { return escape({2, 0x0B}); }
  Text& monooff() { return escape({2, 0x0C}); }
  Text& link(uint16_t heading, uint8_t data3 = 0) {
    return escape({6, 0x05, uint8_t(heading & 0xFF), uint8_t(heading >> 8), data3, 0});
  }

  Section section() const { return section_; }

 private:
  Book* book_;
  Section section_;
};

enum class Block { Dictionary, Headings, HeadTable, Sections, SectTable };

class Book {
 public:
  uint8_t signature = 0x01;
  std::vector<std::string> dictionary;
  std::vector<Heading> headings;
  std::vector<Section> sections;
  std::vector<Block> order = {Block::Dictionary, Block::Headings, Block::HeadTable, Block::Sections,
                              Block::SectTable};
  size_t gap = 0;  // zero bytes before each block

  // Dictionary word number of `w`, added when new.
  uint16_t word(const std::string& w);
  Text text() { return Text(*this); }
  uint16_t section(const Text& t) { return section(t.section()); }
  uint16_t section(const Section& s);
  // A heading at `level` listing `secs`; returns its number.
  uint16_t heading(uint8_t level, const std::string& title, std::vector<uint16_t> secs = {},
                   bool plus = false);
  // A heading whose single section is `t`.
  uint16_t heading(uint8_t level, const std::string& title, const Text& t) {
    return heading(level, title, {section(t)});
  }

  Bytes bytes() const;
  // Writes bytes() to `path`; false on any failure.
  bool save(const char* path) const;
};

Bytes entrybytes(const Heading& h);
void put16(Bytes& b, size_t at, uint16_t v);
void put32(Bytes& b, size_t at, uint32_t v);

}  // namespace ipftest

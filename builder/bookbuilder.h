// Builds help files byte by byte: headings, sections with their text codes
// and local word lists, and a dictionary in; the exact bytes of the file
// out. The tests, the sample book and the benchmark books are made with it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace ipfbuild {

using ByteString = std::vector<uint8_t>;

struct HeadingSpec {
  uint8_t flags = 0;  // level in bits 0-3, plus mark in bit 7
  ByteString extra;   // bytes between the section count and the numbers
  std::vector<uint16_t> sections;
  std::string title;
  ByteString raw;  // when not empty: the whole entry, as it stands
};

struct SectionSpec {
  ByteString text;
  std::vector<uint16_t> words;        // local word list: dictionary word numbers
  ByteString head = {0, 0, 0, 0, 0};  // the five bytes before the word count
};

class BookBuilder;

// Encoded text of one section, with its local word list.
class TextBuilder {
 public:
  explicit TextBuilder(BookBuilder& book) : book_(&book) {}

  TextBuilder& say(const std::string& words);  // word codes, one per blank-separated word
  TextBuilder& code(uint8_t c);                // any raw byte
  TextBuilder& wordcode(uint16_t dictword);    // a code for dictionary word number
  TextBuilder& br() { return code(0xFD); }
  TextBuilder& para() { return code(0xFA); }
  TextBuilder& blank() { return code(0xFE); }
  TextBuilder& toggle() { return code(0xFC); }
  TextBuilder& escape(std::initializer_list<uint8_t> bytes);  // 0xFF, then the bytes
  TextBuilder& flush() { return escape({3, 0x1A, 0}); }
  TextBuilder& indent(uint8_t n) { return escape({3, 0x02, n}); }
  TextBuilder& monoon() { return escape({2, 0x0B}); }
  TextBuilder& monooff() { return escape({2, 0x0C}); }
  TextBuilder& link(uint16_t heading, uint8_t data3 = 0) {
    return escape({6, 0x05, uint8_t(heading & 0xFF), uint8_t(heading >> 8), data3, 0});
  }

  SectionSpec section() const { return section_; }

 private:
  BookBuilder* book_;
  SectionSpec section_;
};

// An entry of the index table: flags (0x01 first level, 0x02 second level,
// 0x80 a sort key leads the text), the heading it leads to, its text as
// stored (the sort key's length byte and key included), and the number of
// synonym offsets after it (written as zeros).
struct IndexSpec {
  uint8_t flags = 0x01;
  uint16_t heading = 0;
  std::string text;
  uint8_t synonyms = 0;
};

enum class BlockKind { Dictionary, Headings, HeadTable, Sections, SectTable };

// A font of the extended header's font table.
struct FontSpec {
  std::string name;
  uint16_t height = 0;
  uint16_t width = 0;
  uint16_t codepage = 0;
};

class BookBuilder {
 public:
  uint8_t signature = 0x01;
  // A header of 0x4E bytes only: its later fields (image base, country
  // block, extended header, title) read the bytes of the blocks after it.
  // The rest of the fields must be left unset.
  bool shortheader = false;
  // The rest of the header, which is the full 0x9B bytes, followed by the
  // country block and the extended header with its tables when they are
  // set.
  uint8_t versionmajor = 0;
  uint8_t versionminor = 0;
  std::string booktitle;  // at 0x6B, NUL-padded to 48 bytes
  uint16_t country = 0;
  uint16_t codepage = 0;  // the country block's; 0 for no country block
  std::vector<FontSpec> fonts;
  std::vector<std::string> externalbooks;
  // The panel-number table: (number, heading) pairs, written sorted.
  std::vector<std::pair<uint16_t, uint16_t>> panels;
  // The index table, written as given after the panel table.
  std::vector<IndexSpec> index;
  // Pictures, one after another after every other block; the image base
  // points at the first. picture() adds one and returns the offset that
  // the text's picture escapes give.
  std::vector<ByteString> pictures;
  uint32_t picture(const ByteString& bytes);

  std::vector<std::string> dictionary;
  std::vector<HeadingSpec> headings;
  std::vector<SectionSpec> sections;
  std::vector<BlockKind> order = {BlockKind::Dictionary, BlockKind::Headings, BlockKind::HeadTable,
                                  BlockKind::Sections, BlockKind::SectTable};
  size_t gap = 0;  // zero bytes before each block

  // Dictionary word number of `w`, added when new.
  uint16_t word(const std::string& w);
  TextBuilder text() { return TextBuilder(*this); }
  uint16_t section(const TextBuilder& t) { return section(t.section()); }
  uint16_t section(const SectionSpec& s);
  // A heading at `level` listing `secs`; returns its number.
  uint16_t heading(uint8_t level, const std::string& title, std::vector<uint16_t> secs = {},
                   bool plus = false);
  // A heading whose single section is `t`.
  uint16_t heading(uint8_t level, const std::string& title, const TextBuilder& t) {
    return heading(level, title, {section(t)});
  }

  ByteString bytes() const;
  // Writes bytes() to `path`; false on any failure.
  bool save(const char* path) const;
};

ByteString entrybytes(const HeadingSpec& h);
void put16(ByteString& b, size_t at, uint16_t v);
void put32(ByteString& b, size_t at, uint32_t v);

}  // namespace ipfbuild

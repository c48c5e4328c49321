// The book model: a help file's header, heading entries, section records
// and dictionary, loaded once from the file's bytes by loadbook() and
// read-only after. Threads share a `const Book&`.
//
// Every table is only as long as the file: entries past its end read as 0
// and are not stored. Bytes past the end of the file, or past the end of
// the block they belong to, read as 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "helpfile/buffer.h"
#include "helpfile/bytes.h"

namespace ipf {

// The header, 0x9B bytes. The converter reads the tables from 0x08 to 0x4D;
// the other fields serve readers of the books.
struct Header {
  uint8_t signature = 0;  // byte 3: 0x01 book, 0x10 help file
  uint8_t versionmajor = 0;
  uint8_t versionminor = 0;
  uint32_t headcount = 0;  // u16 at 0x08
  uint32_t start_of_heads = 0;
  uint32_t headbytes = 0;
  uint32_t headtable = 0;
  uint32_t panelcount = 0;  // panel-number table: numbers, then heading numbers
  uint32_t paneltable = 0;
  uint32_t namecount = 0;  // panel-name table
  uint32_t nametable = 0;
  uint32_t indexcount = 0;
  uint32_t indexstart = 0;
  uint32_t indexbytes = 0;
  uint32_t fulltextstart = 0;  // bit 31: 16-bit record sizes
  uint32_t fulltextbytes = 0;
  uint32_t sectcount = 0;  // u16 at 0x3E
  uint32_t secttable = 0;
  uint32_t dictbytes = 0;
  uint32_t wordcount = 0;  // u16 at 0x48
  uint32_t dictstart = 0;
  uint32_t imagebase = 0;  // picture offsets in the text count from here
  uint32_t countrystart = 0;
  uint32_t countrybytes = 0;
  uint32_t extstart = 0;   // the extended header, 0 for none
  uint8_t title[48] = {};  // NUL-padded, possibly without a NUL
};

// Byte 3 of a help file holds 0x01 (book) or 0x10 (help).
bool signature(const Bytes& file);
Header readheader(const Bytes& file);
// How far into the file the loader and the section reader can address,
// judged from the bytes at hand: the header and, once the bytes hold them,
// the tables and the section records that the section table points at.
// Only 8 bytes when they do not hold the signature.
uint64_t filereach(const Bytes& file);

// A run of bytes of the file.
struct Span {
  uint64_t at = 0;
  uint64_t size = 0;
};
// The runs of bytes that loadbook() and the readers of heading entries and
// words address, as the bytes at hand give them: the header, the heading
// table and block, the section table, the dictionary, the country block,
// and the extended header with its font and external-book tables. The
// section records are read where the section table points; the pictures,
// the index, the panel tables and the full-text table are not among them.
std::vector<Span> textspans(const Bytes& file);

class Book;

// Reads a book's bytes as they are asked for, for a book whose file is
// held in part (InFile's Hold::Text): a section read has its record
// fetched first, so that no reader of the book can forget to. Fetching
// fills the file's buffer: such a book is read by one thread at a time.
class Fetcher {
 public:
  virtual void fetch(uint64_t at, uint64_t n) const = 0;

 protected:
  ~Fetcher() = default;
};

// A heading's section numbers, where they stand in the heading block.
struct Sections {
  uint64_t at = 0;
  uint32_t count = 0;
  uint32_t number(const Book& book, uint32_t k) const;
};

// A heading entry: a length byte (counting itself), a flags byte (level in
// bits 0-3, 0x20 an extension block follows, 0x40 hidden, bit 7 the plus
// mark), a section count n, then the section numbers and the title. The
// last byte of value 31 or less among bytes 1 to length-1 ends the section
// numbers (the 2n bytes ending there, 16-bit little-endian) and the title
// runs from the byte after it to the end of the entry.
//
// Damaged entries: with no such control byte there are no section numbers
// and the title starts at byte 3. Section numbers that would start before
// byte 1 are left out: only the pairs that fit in bytes 1 to c are used,
// the last ones listed.
struct HeadingEntry {
  uint8_t flags = 0;
  Sections sections;
  const uint8_t* title = nullptr;  // titlesize bytes, as stored
  uint32_t titlesize = 0;

  unsigned level() const { return flags & 0x0F; }
  bool plus() const { return flags & 0x80; }
  bool hidden() const { return flags & 0x40; }
};

// A section record: 5 bytes, the local word count, the 16-bit text length,
// the encoded text and the local word list (16-bit dictionary word numbers).
// A section number beyond the table names an empty section.
struct SectionView {
  const uint8_t* text = nullptr;
  uint32_t textsize = 0;  // the text that the file holds: what lies past its end is not decoded
  const uint8_t* list = nullptr;
  uint32_t listsize = 0;
  uint32_t word(uint32_t code) const { return uint32_t(list[2 * code] | list[2 * code + 1] << 8); }
};

// The text of one dictionary word. At least kWordSlack readable bytes
// follow every word, so short words can be copied in one fixed-size move;
// an empty word points at kWordSlack zeros.
constexpr size_t kWordSlack = 16;
inline constexpr uint8_t kNoText[kWordSlack] = {};
struct Word {
  const uint8_t* text = kNoText;
  uint32_t size = 0;
};

// What loadbook() reads; each part includes the ones before it.
enum class Parts {
  Headings,    // header, section table, heading block and entries
  Dictionary,  // and the dictionary block
  Words,       // and the word texts that renderers append
};

// The dictionary's words, each kept as a pointer to its length byte (the
// text follows it): half the size of a table of Words, which a big book's
// load fills before anything else can start.
class Words {
 public:
  class Iterator {
   public:
    explicit Iterator(const uint8_t* const* at) : at_(at) {}
    Word operator*() const { return wordat(*at_); }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return at_ != other.at_; }

   private:
    const uint8_t* const* at_;
  };

  size_t size() const { return at_.size(); }
  Word operator[](size_t w) const { return wordat(at_[w]); }
  Iterator begin() const { return Iterator(at_.data()); }
  Iterator end() const { return Iterator(at_.data() + at_.size()); }
  // Where each word's length byte is.
  const uint8_t* const* lengths() const { return at_.data(); }

  // The word whose length byte is at `at`: a length below 2 is no text.
  static Word wordat(const uint8_t* at) { return at[0] < 2 ? Word() : Word{at + 1, at[0] - 1u}; }

 private:
  friend Book loadbook(const Bytes& file, Parts parts, const Fetcher* fetcher);
  Table<const uint8_t*> at_;
};

// A font of the extended header's font table.
struct Font {
  std::string name;
  uint16_t height = 0;
  uint16_t width = 0;
  uint16_t codepage = 0;
};

class Book {
 public:
  Book() = default;
  // Words and titles point into the file's bytes, or into tail copies that
  // the book holds: it moves, it is not copied.
  Book(Book&&) = default;
  Book& operator=(Book&&) = default;
  Book(const Book&) = delete;
  Book& operator=(const Book&) = delete;

  const Bytes& file() const { return file_; }
  const Header& header() const { return header_; }
  uint32_t headcount() const { return header_.headcount; }
  uint32_t sectcount() const { return header_.sectcount; }
  uint32_t wordcount() const { return header_.wordcount; }

  // The heading block, and the file offset of heading i's entry, read from
  // the heading table: 0 past the end of the file, and for i >= headcount.
  const Bytes& heads() const { return heads_; }
  uint32_t headoffset(uint32_t i) const {
    return i < header_.headcount ? file_.le32(uint64_t(header_.headtable) + 4 * uint64_t(i)) : 0;
  }
  // Heading i, 0 <= i < headcount, decoded from its entry. Decoding is
  // cheap and reads only the book, so each thread decodes the headings it
  // converts, when it converts them.
  HeadingEntry heading(uint32_t i) const;
  // Its level alone: bits 0-3 of the flags byte.
  unsigned level(uint32_t i) const { return heads_.at(entryat(i) + 1) & 0x0F; }

  // The file offset of section record s, read from the section table: 0
  // past the end of the file, and for s >= sectcount.
  uint64_t sectionat(uint32_t s) const {
    return s < header_.sectcount ? file_.le32(uint64_t(header_.secttable) + 4 * uint64_t(s)) : 0;
  }
  // Section s, its record fetched first when the book has a fetcher.
  SectionView section(uint32_t s) const;
  // Where section record s lies: its 8 head bytes, its text and its word
  // list, as long as its head says (which may be longer than the file).
  // Reads only the head's two sizes.
  Span record(uint32_t s) const;

  // The dictionary block and the word texts; words past the end of the
  // block's data are empty and not stored.
  const Bytes& dictionary() const { return mmarr_; }
  const Words& words() const { return words_; }
  bool wordlf() const { return wordlf_; }  // some word holds a LF byte

  uint16_t country() const { return country_; }
  uint16_t codepage() const { return codepage_; }
  const std::vector<Font>& fonts() const { return fonts_; }
  const std::vector<std::string>& externalbooks() const { return externalbooks_; }

 private:
  friend Book loadbook(const Bytes& file, Parts parts, const Fetcher* fetcher);

  // Where heading i's entry starts in the heading block.
  uint32_t entryat(uint32_t i) const { return headoffset(i) - header_.start_of_heads; }

  Bytes file_;
  Header header_;
  Bytes heads_;
  Bytes mmarr_;
  Words words_;
  bool wordlf_ = false;
  uint16_t country_ = 0;
  uint16_t codepage_ = 0;
  std::vector<Font> fonts_;
  std::vector<std::string> externalbooks_;
  const Fetcher* fetcher_ = nullptr;
};

// Loads a help file whose signature was checked. `file`, and `fetcher`
// when given, must outlive the book.
Book loadbook(const Bytes& file, Parts parts, const Fetcher* fetcher = nullptr);

}  // namespace ipf

#include "helpfile/book.h"

#include <algorithm>
#include <cstring>

namespace ipf {

namespace {

constexpr uint64_t kHeaderSize = 0x9B;

// The country block's first record (length 12, type 0) holds the country
// and the code page.
void readcountry(const Bytes& file, const Header& h, uint16_t& country, uint16_t& codepage) {
  if (h.countrystart == 0 || h.countrybytes < 12) return;
  uint64_t at = h.countrystart;
  if (file.le16(at) < 12 || file.at(at + 2) != 0) return;
  country = file.le16(at + 6);
  codepage = file.le16(at + 8);
}

// The extended header's font table (entries of 0x27 bytes: a 33-byte face
// name, height, width, code page) and external-book table (entries of a
// length byte, counting itself, and a file name).
void readextended(const Bytes& file, const Header& h, std::vector<Font>& fonts,
                  std::vector<std::string>& books) {
  if (h.extstart == 0 || h.extstart >= file.avail()) return;
  uint64_t ext = h.extstart;
  uint32_t fontcount = file.le16(ext);
  uint64_t fontat = file.le32(ext + 2);
  constexpr uint64_t kFontEntry = 0x27;
  for (uint32_t k = 0; k < fontcount && fontat + kFontEntry * (k + 1) <= file.avail(); ++k) {
    uint64_t at = fontat + kFontEntry * k;
    const uint8_t* name = file.run(at, 33);
    Font f;
    f.name.assign(reinterpret_cast<const char*>(name), strnlen(reinterpret_cast<const char*>(name), 33));
    f.height = file.le16(at + 33);
    f.width = file.le16(at + 35);
    f.codepage = file.le16(at + 37);
    fonts.push_back(std::move(f));
  }
  uint32_t bookcount = file.le16(ext + 6);
  uint64_t at = file.le32(ext + 8);
  uint64_t end = at + file.le32(ext + 12);
  for (uint32_t k = 0; k < bookcount && at < end && at < file.avail(); ++k) {
    uint8_t len = file.at(at);
    if (len == 0) break;
    const uint8_t* name = file.run(at + 1, len - 1u);
    books.emplace_back(reinterpret_cast<const char*>(name), len - 1u);
    at += len;
  }
}

}  // namespace

bool signature(const Bytes& file) {
  uint8_t b = file.at(3);
  return b == 0x01 || b == 0x10;
}

Header readheader(const Bytes& f) {
  Header h;
  h.signature = f.at(0x03);
  h.versionmajor = f.at(0x06);
  h.versionminor = f.at(0x07);
  h.headcount = f.le16(0x08);
  h.start_of_heads = f.le32(0x0A);
  h.headbytes = f.le32(0x0E);
  h.headtable = f.le32(0x12);
  h.panelcount = f.le16(0x16);
  h.paneltable = f.le32(0x18);
  h.namecount = f.le16(0x1C);
  h.nametable = f.le32(0x1E);
  h.indexcount = f.le16(0x22);
  h.indexstart = f.le32(0x24);
  h.indexbytes = f.le32(0x28);
  h.fulltextstart = f.le32(0x36);
  h.fulltextbytes = f.le32(0x3A);
  h.sectcount = f.le16(0x3E);
  h.secttable = f.le32(0x40);
  h.dictbytes = f.le32(0x44);
  h.wordcount = f.le16(0x48);
  h.dictstart = f.le32(0x4A);
  h.imagebase = f.le32(0x4E);
  h.countrystart = f.le32(0x53);
  h.countrybytes = f.le32(0x57);
  h.extstart = f.le32(0x5B);
  std::memcpy(h.title, f.run(0x6B, sizeof h.title), sizeof h.title);
  return h;
}

uint64_t filereach(const Bytes& file) {
  if (!signature(file)) return 8;
  if (file.avail() < kHeaderSize) return kHeaderSize;
  Header h = readheader(file);
  uint64_t reach = std::max({kHeaderSize, uint64_t(h.secttable) + 4 * uint64_t(h.sectcount),
                             uint64_t(h.headtable) + 4 * uint64_t(h.headcount),
                             uint64_t(h.start_of_heads) + h.headbytes, uint64_t(h.dictstart) + h.dictbytes});
  for (uint32_t s = 0; s < h.sectcount; ++s) {
    uint64_t entry = uint64_t(h.secttable) + 4 * uint64_t(s);
    if (entry + 4 > file.avail()) break;
    reach = std::max(reach, uint64_t(file.le32(entry)) + Bytes::kRun);
  }
  return reach;
}

std::vector<Span> textspans(const Bytes& file) {
  const Header h = readheader(file);
  std::vector<Span> spans = {{0, kHeaderSize},
                             {h.headtable, 4 * uint64_t(h.headcount)},
                             {h.start_of_heads, h.headbytes},
                             {h.secttable, 4 * uint64_t(h.sectcount)},
                             {h.dictstart, h.dictbytes}};
  if (h.countrystart && h.countrybytes >= 12) spans.push_back({h.countrystart, 12});
  if (h.extstart) {
    const uint64_t ext = h.extstart;
    spans.push_back({ext, 16});
    spans.push_back({file.le32(ext + 2), 0x27 * uint64_t(file.le16(ext))});
    // The last book's name may run up to a length byte's worth past the table.
    spans.push_back({file.le32(ext + 8), uint64_t(file.le32(ext + 12)) + 256});
  }
  return spans;
}

uint32_t Sections::number(const Book& book, uint32_t k) const {
  return book.heads().le16(at + 2 * uint64_t(k));
}

HeadingEntry Book::heading(uint32_t i) const {
  HeadingEntry h;
  uint32_t e = entryat(i);
  const uint8_t* entry = heads_.run(e, 256);
  uint32_t length = entry[0];
  h.flags = entry[1];
  uint32_t n = entry[2];
  uint32_t c = 0;  // position of the last control byte, 0 for none
  for (uint32_t k = 1; k < length; ++k)
    if (entry[k] <= 31) c = k;
  uint32_t from = c ? c + 1 : 3;
  if (n > c / 2) n = c / 2;
  h.sections = Sections{uint64_t(e) + c + 1 - 2 * n, n};
  h.title = entry + from;
  h.titlesize = length > from ? length - from : 0;
  return h;
}

SectionView Book::section(uint32_t s) const {
  SectionView v;
  if (s >= header_.sectcount) return v;
  uint64_t at = sectionat(s);
  if (fetcher_) {
    fetcher_->fetch(at, 8);  // the head, which gives the record's size
    const Span r = record(s);
    fetcher_->fetch(r.at, r.size);
  }
  uint32_t size = file_.le16(at + 6);
  v.listsize = file_.at(at + 5);
  v.text = file_.run(at + 8, size);
  v.list = file_.run(at + 8 + size, 2 * v.listsize);
  uint64_t infile = at + 8 < file_.size() ? file_.size() - at - 8 : 0;
  v.textsize = uint32_t(std::min<uint64_t>(size, infile));
  return v;
}

Span Book::record(uint32_t s) const {
  const uint64_t at = sectionat(s);
  return {at, 8 + uint64_t(file_.le16(at + 6)) + 2 * uint64_t(file_.at(at + 5))};
}

Book loadbook(const Bytes& file, Parts parts, const Fetcher* fetcher) {
  Book b;
  b.file_ = file;
  b.fetcher_ = fetcher;
  Header& h = b.header_ = readheader(file);
  b.heads_ = file.sub(h.start_of_heads, h.headbytes);
  readcountry(file, h, b.country_, b.codepage_);
  readextended(file, h, b.fonts_, b.externalbooks_);
  if (parts == Parts::Headings) return b;

  b.mmarr_ = file.sub(h.dictstart, h.dictbytes);
  if (parts == Parts::Dictionary) return b;

  // Each word's text follows its length byte, and the next word's length
  // byte and text follow it. The texts are read in place: a word near the
  // end of the block's data reads from the block's tail copy instead
  // (Bytes::run), so that the up to 254 bytes a last word may claim past
  // the data, and kWordSlack more, read as zeros. Past the end of the data
  // every length byte reads 0: the words there are empty and are left out.
  const Bytes& dict = b.mmarr_;
  const uint64_t avail = dict.avail();
  b.words_.at_.reserve(size_t(std::min<uint64_t>(h.wordcount, avail)));
  uint64_t at = 0;
  for (uint32_t w = 0; w < h.wordcount && at < avail; ++w) {
    uint8_t len = dict.at(at);
    b.words_.at_.push_back(dict.run(at, 256 + kWordSlack));
    at += len;
  }
  // A LF among the bytes is most often a length byte; only then are the
  // words themselves looked at.
  bool lf = false;
  for (uint64_t k = 0; k < avail && !lf; k += Bytes::kRun) {
    size_t n = size_t(std::min<uint64_t>(Bytes::kRun, avail - k));
    lf = std::memchr(dict.run(k, n), '\n', n) != nullptr;
  }
  if (lf)
    for (const Word& w : b.words_)
      if (std::memchr(w.text, '\n', w.size)) b.wordlf_ = true;
  return b;
}

}  // namespace ipf

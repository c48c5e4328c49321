#include "reader/panels.h"

#include "reader/fold.h"

namespace ipfdoc {

namespace {

// Looks `key` up in a table of `count` sorted u16 keys at `at`, followed by
// `count` u16 heading numbers.
int64_t lookup(const ipf::Book& book, uint64_t at, uint32_t count, uint32_t key) {
  const ipf::Bytes& f = book.file();
  uint32_t lo = 0, hi = count;
  while (lo < hi) {
    uint32_t mid = lo + (hi - lo) / 2;
    uint32_t k = f.le16(at + 2 * uint64_t(mid));
    if (k < key)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo >= count || f.le16(at + 2 * uint64_t(lo)) != key) return -1;
  uint32_t heading = f.le16(at + 2 * uint64_t(count) + 2 * uint64_t(lo));
  return heading < book.headcount() ? int64_t(heading) : -1;
}

}  // namespace

int64_t panelheading(const ipf::Book& book, uint16_t number) {
  const ipf::Header& h = book.header();
  return lookup(book, h.paneltable, h.panelcount, number);
}

std::map<uint16_t, uint32_t> panelnumbers(const ipf::Book& book) {
  const ipf::Header& h = book.header();
  const ipf::Bytes& f = book.file();
  std::map<uint16_t, uint32_t> numbers;
  for (uint32_t k = 0; k < h.panelcount; ++k) {
    uint32_t heading = f.le16(h.paneltable + 2 * uint64_t(h.panelcount) + 2 * uint64_t(k));
    if (heading < book.headcount()) numbers.emplace(f.le16(h.paneltable + 2 * uint64_t(k)), heading);
  }
  return numbers;
}

std::map<std::string, uint32_t> panelnames(const ipf::Book& book) {
  const ipf::Header& h = book.header();
  const ipf::Bytes& f = book.file();
  // The table is in no order of the names' text: by word number first, so
  // that of names that differ in case only, the word that comes first in
  // the dictionary names its heading.
  std::map<uint32_t, uint32_t> byword;
  for (uint32_t k = 0; k < h.namecount; ++k)
    byword.emplace(f.le16(h.nametable + 2 * uint64_t(k)),
                   f.le16(h.nametable + 2 * uint64_t(h.namecount) + 2 * uint64_t(k)));
  std::map<std::string, uint32_t> names;
  for (const auto& [w, heading] : byword) {
    if (w >= book.words().size() || heading >= book.headcount()) continue;
    const ipf::Word word = book.words()[w];
    names.emplace(asciilower(std::string(reinterpret_cast<const char*>(word.text), word.size)), heading);
  }
  return names;
}

}  // namespace ipfdoc

#include "ipfdoc/panels.h"

#include "ipfdoc/fold.h"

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

int64_t namedheading(const ipf::Book& book, const std::string& name) {
  const ipf::Header& h = book.header();
  const auto& words = book.words();
  for (uint32_t w = 0; w < words.size(); ++w) {
    if (words[w].size != name.size()) continue;
    bool same = true;
    for (size_t k = 0; k < name.size() && same; ++k)
      same = asciilower(char(words[w].text[k])) == asciilower(name[k]);
    if (!same) continue;
    // The name table is sorted by word number, not by text: read it whole.
    const ipf::Bytes& f = book.file();
    for (uint32_t k = 0; k < h.namecount; ++k)
      if (f.le16(h.nametable + 2 * uint64_t(k)) == w) {
        uint32_t heading = f.le16(h.nametable + 2 * uint64_t(h.namecount) + 2 * uint64_t(k));
        return heading < book.headcount() ? int64_t(heading) : -1;
      }
  }
  return -1;
}

}  // namespace ipfdoc

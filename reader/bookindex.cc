#include "reader/bookindex.h"

#include <algorithm>
#include <map>

#include "reader/fold.h"

namespace ipfdoc {

namespace {

bool isdigit(char c) { return c >= '0' && c <= '9'; }

// An entry while the table is read: the entries of one text are merged.
struct Gathered {
  std::string text, key;
  std::vector<uint32_t> headings;
  std::map<std::string, size_t> subs;  // a second-level text -> its entry
};

// The index's order, made total: keys that read as equal ("item 01" and
// "item 1") go by their characters, then by the text shown.
bool before(const Gathered& a, const Gathered& b) {
  if (indexorder(a.key, b.key)) return true;
  if (indexorder(b.key, a.key)) return false;
  if (a.key != b.key) return a.key < b.key;
  return a.text < b.text;
}

void finish(std::vector<uint32_t>& headings) {
  std::sort(headings.begin(), headings.end());
  headings.erase(std::unique(headings.begin(), headings.end()), headings.end());
}

}  // namespace

bool indexorder(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (isdigit(a[i]) && isdigit(b[j])) {
      // Runs of digits compare by value: the longer run without its
      // leading zeros is the greater number.
      size_t ei = i, ej = j;
      while (ei < a.size() && isdigit(a[ei])) ++ei;
      while (ej < b.size() && isdigit(b[ej])) ++ej;
      size_t zi = i, zj = j;
      while (zi + 1 < ei && a[zi] == '0') ++zi;
      while (zj + 1 < ej && b[zj] == '0') ++zj;
      std::string_view na = a.substr(zi, ei - zi), nb = b.substr(zj, ej - zj);
      if (na.size() != nb.size()) return na.size() < nb.size();
      if (na != nb) return na < nb;
      i = ei;
      j = ej;
      continue;
    }
    // UTF-8 bytes in order are characters in order.
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    ++i;
    ++j;
  }
  return a.size() - i < b.size() - j;
}

std::vector<IndexEntry> readindex(const OpenBook& b) {
  const ipf::Bytes& file = b.book.file();
  const ipf::Header& h = b.book.header();
  const uint64_t end = std::min(uint64_t(h.indexstart) + h.indexbytes, file.size());
  std::vector<Gathered> firsts, seconds;
  std::map<std::string, size_t> byname;  // first-level text -> index in `firsts`
  int64_t current = -1;                  // the first-level entry the next second-level ones belong to
  uint64_t at = h.indexstart;
  for (uint32_t e = 0; e < h.indexcount && at + 5 <= end; ++e) {
    const uint8_t n = file.at(at), flags = file.at(at + 1), synonyms = file.at(at + 2);
    const uint32_t heading = file.le16(at + 3);
    const uint8_t* bytes = file.run(at + 5, n);
    at += 5 + uint64_t(n) + 4 * uint64_t(synonyms);
    size_t keysize = 0, textfrom = 0;
    if (flags & 0x80 && n > 0) {
      keysize = std::min<size_t>(bytes[0], n - 1);
      textfrom = 1 + keysize;
    }
    std::string text = b.text(bytes + textfrom, n - textfrom);
    std::string key = searchfold(keysize ? b.text(bytes + 1, keysize) : text, true);
    const bool second = (flags & 0x03) == 0x02 && current >= 0;
    Gathered* entry;
    if (second) {
      auto [it, fresh] = firsts[size_t(current)].subs.emplace(text, seconds.size());
      if (fresh) seconds.push_back({text, key, {}, {}});
      entry = &seconds[it->second];
    } else {
      auto [it, fresh] = byname.emplace(text, firsts.size());
      if (fresh) firsts.push_back({text, key, {}, {}});
      current = int64_t(it->second);
      entry = &firsts[it->second];
    }
    if (heading < b.book.headcount()) entry->headings.push_back(heading);
  }

  std::vector<size_t> order(firsts.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](size_t x, size_t y) { return before(firsts[x], firsts[y]); });
  std::vector<IndexEntry> entries;
  entries.reserve(firsts.size() + seconds.size());
  for (size_t k : order) {
    Gathered& first = firsts[k];
    const int64_t parent = int64_t(entries.size());
    finish(first.headings);
    entries.push_back({std::move(first.text), std::move(first.key), 1, -1, std::move(first.headings)});
    std::vector<size_t> subs;
    for (const auto& sub : first.subs) subs.push_back(sub.second);
    std::sort(subs.begin(), subs.end(), [&](size_t x, size_t y) { return before(seconds[x], seconds[y]); });
    for (size_t s : subs) {
      finish(seconds[s].headings);
      entries.push_back(
          {std::move(seconds[s].text), std::move(seconds[s].key), 2, parent, std::move(seconds[s].headings)});
    }
  }
  return entries;
}

}  // namespace ipfdoc

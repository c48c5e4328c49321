#include "ipfdoc/candidates.h"

#include <algorithm>
#include <cstring>

namespace ipfdoc {

namespace {
enum : uint8_t { kUnknown, kNo, kYes };
constexpr size_t kLongestRun = 63;  // the run's bytes are bits of a 64-bit mask
}  // namespace

Candidates::Candidates(const ipf::Book& book, const Dictionary& words, std::string_view run)
    : book_(book),
      run_(run.substr(0, kLongestRun)),
      slot_(words.size(), 0),
      pieces_(1),
      known_(book.sectcount(), kUnknown) {
  const size_t n = run_.size();
  if (n == 0) return;
  // Where each byte value stands in the run, past its first byte.
  uint64_t at[256] = {};
  for (size_t j = 1; j < n; ++j) at[static_cast<unsigned char>(run_[j])] |= uint64_t(1) << j;
  for (size_t w = 0; w < words.size(); ++w) {
    std::string_view word = words.word(w);
    if (word.empty()) continue;
    Pieces p;
    p.size = uint32_t(word.size());
    p.holds = word.find(run_) != std::string_view::npos;
    // The word's end as the run's start: from each place that holds the
    // run's first byte.
    for (size_t k = word.find(run_[0]); k != std::string_view::npos; k = word.find(run_[0], k + 1)) {
      size_t tail = word.size() - k;
      if (tail < n && word.compare(k, tail, run_, 0, tail) == 0) p.first |= uint64_t(1) << tail;
    }
    for (uint64_t places = at[static_cast<unsigned char>(word[0])]; places; places &= places - 1) {
      size_t j = size_t(__builtin_ctzll(places));
      size_t rest = n - j;
      if (rest <= word.size() && word.compare(0, rest, run_, j, rest) == 0) p.last |= uint64_t(1) << j;
      if (j + word.size() < n && run_.compare(j, word.size(), word) == 0) p.inner |= uint64_t(1) << j;
    }
    if (p.holds || p.first || p.last || p.inner) {
      slot_[w] = uint32_t(pieces_.size());
      pieces_.push_back(p);
    }
  }
}

bool Candidates::any(const ipf::HeadingEntry& h) {
  for (uint32_t k = 0; k < h.sections.count; ++k) {
    uint32_t s = h.sections.number(book_, k);
    if (s >= book_.sectcount()) continue;
    if (known_[s] == kUnknown) known_[s] = mayhold(book_.section(s)) ? kYes : kNo;
    if (known_[s] == kYes) return true;
  }
  return false;
}

bool Candidates::mayhold(const ipf::SectionView& section) {
  if (run_.empty()) return true;
  uint64_t first = 0, last = 0;
  inner_.clear();
  for (uint32_t e = 0; e < section.listsize; ++e) {
    uint32_t w = section.word(e);
    if (w >= slot_.size() || slot_[w] == 0) continue;
    const Pieces& p = pieces_[slot_[w]];
    if (p.holds) return true;
    first |= p.first;
    last |= p.last;
    if (p.inner) inner_.push_back(&p);
  }
  if (!first || !last || !section.textsize || !std::memchr(section.text, 0xFC, section.textsize))
    return false;
  // The run's first j bytes can be made (bit j of `made`): from a word's
  // end, then whole words; it is whole when a word starts with the rest.
  uint64_t made = first;
  for (size_t j = 1; j < run_.size(); ++j) {
    if (!(made >> j & 1)) continue;
    if (last >> j & 1) return true;
    for (const Pieces* p : inner_)
      if (p->inner >> j & 1) made |= uint64_t(1) << (j + p->size);
  }
  return false;
}

}  // namespace ipfdoc

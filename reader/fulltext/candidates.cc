#include "reader/fulltext/candidates.h"

#include <algorithm>
#include <cstring>

namespace ipfdoc {

namespace {
// What a section may hold: kGlues, not the run itself, but it glues words
// (an example, or spacing toggled off), which may run on into the
// heading's next section.
enum : uint8_t { kUnknown, kNo, kYes, kGlues };

// Whether a section's text holds the escape that starts an example
// (0xFF, its length, 0x0B): there words are glued unless the book stores
// blanks between them.
bool holdsexample(const ipf::SectionView& section) {
  const uint8_t* t = section.text;
  for (uint32_t k = 0; k + 2 < section.textsize; ++k)
    if (t[k] == 0xFF && t[k + 2] == 0x0B) return true;
  return false;
}
bool glues(const ipf::SectionView& section) {
  return (section.textsize && std::memchr(section.text, 0xFC, section.textsize)) || holdsexample(section);
}

constexpr size_t kLongestRun = 63;  // the run's bytes are bits of a 64-bit mask
}  // namespace

Candidates::Candidates(const ipf::Book& book, std::string_view run, const Dictionary* words)
    : book_(book),
      words_(words),
      run_(run.substr(0, kLongestRun)),
      slot_(words ? words->size() : book.words().size(), kUnread),
      pieces_(1),
      known_(book.sectcount(), kUnknown) {}

Candidates::Candidates(const ipf::Book& book, const Dictionary& words, std::string_view run)
    : Candidates(book, run, &words) {
  for (size_t j = 0; j < run_.size(); ++j) match_.at[static_cast<unsigned char>(run_[j])] |= uint64_t(1) << j;
}

Candidates::Candidates(const ipf::Book& book, const PageFold& fold, std::string_view run)
    : Candidates(book, run, nullptr) {
  uint64_t at[256] = {};
  for (size_t j = 0; j < run_.size(); ++j) at[static_cast<unsigned char>(run_[j])] |= uint64_t(1) << j;
  for (int b = 0; b < 256; ++b) {
    match_.at[b] = at[fold.standin(uint8_t(b))];
    match_.skip[b] = !fold.shown(uint8_t(b));
  }
}

void Candidates::all() {
  if (run_.empty()) return;
  for (uint32_t w = 0; w < slot_.size(); ++w)
    if (slot_[w] == kUnread) slot_[w] = work(w);
}

uint32_t Candidates::work(uint32_t w) {
  if (words_) {
    std::string_view word = words_->word(w);
    return add(reinterpret_cast<const uint8_t*>(word.data()), word.size());
  }
  const ipf::Word word = book_.words()[w];
  return add(word.text, word.size);
}

// The pieces of one word, in one pass over its bytes, matching the run as
// bit sets (shift-and): `ends` holds bit k - 1 when the last k bytes read
// are the run's first k; `next` holds bit j + t when the t bytes read are
// the run from byte j (j >= 1) on, and bit n when that reached the run's
// end. Returns the word's entry in pieces_, 0 when it gives nothing.
uint32_t Candidates::add(const uint8_t* s, size_t n) {
  const uint8_t* const end = s + n;
  while (s < end && match_.skip[*s]) ++s;
  if (s == end) return 0;
  const size_t len = run_.size();
  const uint64_t whole = uint64_t(1) << (len - 1);
  uint64_t at = match_.at[*s++];
  uint64_t ends = at & 1, held = ends, next = (at & ~uint64_t(1)) << 1, last = 0;
  uint32_t size = 1;
  for (; s < end; ++s) {
    if (match_.skip[*s]) continue;
    at = match_.at[*s];
    if (next >> len & 1) last |= uint64_t(1) << (len - size);
    ends = ((ends << 1) | 1) & at;
    held |= ends;
    next = (next & at) << 1;
    ++size;
  }
  Pieces p;
  p.size = size;
  p.holds = held & whole;
  const uint64_t run = whole * 2 - 1;  // bits 0 to len - 1
  p.first = (ends << 1) & run;
  if (next >> len & 1) last |= uint64_t(1) << (len - size);
  p.last = last;
  p.inner = size < len ? (next & run) >> size : 0;
  if (!p.holds && !p.first && !p.last && !p.inner) return 0;
  pieces_.push_back(p);
  return uint32_t(pieces_.size() - 1);
}

bool Candidates::any(const ipf::HeadingEntry& h) {
  bool glued = false;
  for (uint32_t k = 0; k < h.sections.count; ++k) {
    uint32_t s = h.sections.number(book_, k);
    if (s >= book_.sectcount()) continue;
    if (known_[s] == kUnknown) {
      const ipf::SectionView v = book_.section(s);
      known_[s] = mayhold(v) ? kYes : glues(v) ? kGlues : kNo;
    }
    if (known_[s] == kYes) return true;
    glued = glued || known_[s] == kGlues;
  }
  // Words glued in an example, or with spacing off at a section's end,
  // may make the run across two sections.
  return glued && h.sections.count > 1;
}

bool Candidates::mayhold(const ipf::SectionView& section) {
  if (run_.empty()) return true;
  uint64_t first = 0, last = 0;
  inner_.clear();
  for (uint32_t e = 0; e < section.listsize; ++e) {
    uint32_t w = section.word(e);
    if (w >= slot_.size()) continue;
    uint32_t k = slot_[w];
    if (k == kUnread) k = slot_[w] = work(w);
    if (k == 0) continue;
    const Pieces& p = pieces_[k];
    if (p.holds) return true;
    first |= p.first;
    last |= p.last;
    if (p.inner) inner_.push_back(k);
  }
  if (!first || !last || !section.textsize ||
      (!std::memchr(section.text, 0xFC, section.textsize) && !holdsexample(section)))
    return false;
  // The run's first j bytes can be made (bit j of `made`): from a word's
  // end, then whole words; it is whole when a word starts with the rest.
  uint64_t made = first;
  for (size_t j = 1; j < run_.size(); ++j) {
    if (!(made >> j & 1)) continue;
    if (last >> j & 1) return true;
    for (uint32_t k : inner_)
      if (pieces_[k].inner >> j & 1) made |= uint64_t(1) << (j + pieces_[k].size);
  }
  return false;
}

}  // namespace ipfdoc

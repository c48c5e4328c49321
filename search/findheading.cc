#include "search/findheading.h"

#include <string_view>

#include "helpfile/heading.h"
#include "helpfile/ictoa.h"
#include "search/fold.h"

namespace ipf {

namespace {

bool titlematch(const Heading& h, const std::string& pattern, uint32_t mode) {
  char title[255];
  copyfolded(h.title, h.titlesize, exactcase(mode), title);
  std::string_view t(title, h.titlesize);
  size_t at = t.find(pattern);
  if (at == std::string_view::npos) return false;
  if (!wholeword(mode)) return true;
  size_t end = at + pattern.size();
  return (end == t.size() || t[end] == ' ') && (at == 0 || t[at - 1] == ' ');
}

// Whether each section lists a word marked in `found`, worked out the
// first time a heading asks: a section listed under many headings, or many
// times under one, is read once per search.
class SectionHits {
 public:
  SectionHits(const State& st, const std::vector<bool>& found)
      : st_(st), found_(found), known_(st.sectcount, kUnknown) {}

  bool any(const Heading& h) {
    for (uint32_t k = 0; k < h.sections.count; ++k) {
      uint32_t s = h.sections.number(st_, k);
      if (s >= st_.sectcount) continue;
      if (known_[s] == kUnknown) known_[s] = lists(s) ? kYes : kNo;
      if (known_[s] == kYes) return true;
    }
    return false;
  }

 private:
  enum : uint8_t { kUnknown, kNo, kYes };

  bool lists(uint32_t s) const {
    const Bytes& file = st_.myfile.bytes();
    uint64_t at = st_.sectionat(s);
    uint32_t count = file.at(at + 5);
    const uint8_t* list = file.run(at + 8 + file.le16(at + 6), 2 * count);
    for (uint32_t e = 0; e < count; ++e)
      if (found_[list[2 * e] | list[2 * e + 1] << 8]) return true;
    return false;
  }

  const State& st_;
  const std::vector<bool>& found_;
  std::vector<uint8_t> known_;
};

void hitline(OutFile& out, uint32_t i, const Heading& h) {
  char num[11];
  size_t d = ictoa(i + 1, num);
  out.blanks(6 - d);
  out.write(num, d);
  out.blanks(4);
  out.write(reinterpret_cast<const char*>(h.title), h.titlesize);
  out.newline();
}

}  // namespace

int findheading(const State& st, std::string& pattern, uint32_t headcount, uint32_t mode) {
  if (!exactcase(mode)) fold(pattern);
  for (uint32_t i = 0; i < headcount; ++i)
    if (titlematch(decodeheading(st, i), pattern, mode)) return 1;
  return 0;
}

int findall(State& st, std::string& pattern, uint32_t headcount, uint32_t foundcount,
            const std::vector<uint32_t>& foundwords, uint32_t mode) {
  if (!exactcase(mode)) fold(pattern);
  std::vector<bool> found(65536, false);
  for (uint32_t k = 0; k < foundcount; ++k) found[foundwords[k] & 0xFFFF] = true;
  SectionHits hits(st, found);
  for (uint32_t i = 0; i < headcount; ++i) {
    Heading h = decodeheading(st, i);
    if (titlematch(h, pattern, mode) || (foundcount && hits.any(h))) hitline(st.writefile, i, h);
  }
  return 0;
}

}  // namespace ipf

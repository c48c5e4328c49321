#include "helpfile/heading.h"

#include <cstring>

#include "helpfile/ictoa.h"

namespace ipf {

namespace {

uint64_t entryat(const State& st, uint32_t i) {
  uint32_t offset = i < st.headat.size() ? st.headat[i] : 0;
  return uint32_t(offset - st.start_of_heads);
}

bool isglossary(const Heading& h) {
  static const char kWord[] = "glossary";
  if (h.titlesize < 8) return false;
  for (int k = 0; k < 8; ++k) {
    uint8_t c = h.title[k];
    if (c >= 'A' && c <= 'Z') c = uint8_t(c - 'A' + 'a');
    if (c != uint8_t(kWord[k])) return false;
  }
  return true;
}

}  // namespace

Heading decodeheading(const State& st, uint32_t i) {
  Heading h;
  uint64_t e = entryat(st, i);
  const uint8_t* entry = st.heads.run(e, 256);
  uint32_t length = entry[0];
  h.flags = entry[1];
  uint32_t n = entry[2];
  uint32_t c = 0;  // position of the last control byte, 0 for none
  for (uint32_t k = 1; k < length; ++k)
    if (entry[k] <= 31) c = k;
  uint32_t from = c ? c + 1 : 3;
  if (c) {
    if (n > c / 2) n = c / 2;
    h.sections = Sections{e + c + 1 - 2 * n, n};
  }
  if (length > from) {
    h.titlesize = length - from;
    std::memcpy(h.title, entry + from, h.titlesize);
  }
  return h;
}

Sections getheading(State& st, OutFile& out, uint32_t i, int mode, int style) {
  Heading h = decodeheading(st, i);
  st.consume(i);
  // The line after the margin is built whole and written in one go.
  char line[6 + 11 + 3 + 4 + sizeof h.title + 2];
  size_t n = 0;
  auto put = [&](const void* s, size_t k) {
    std::memcpy(line + n, s, k);
    n += k;
  };
  char num[11];
  size_t d = ictoa(i + 1, num);
  const char tail[3] = {'/', char('0' + h.level()), h.plus() ? '+' : ' '};
  if (mode == 1) {
    put("      ", d < 6 ? 6 - d : 0);
    put(num, d);
    put(tail, 3);
    put("    ", 4);
    put(h.title, h.titlesize);
    put("\n", 1);
  } else {
    put(h.title, h.titlesize);
    put("    ", 4);
    put(num, d);
    put(tail, 3);
    put("\n\n", style != 0 ? 2 : 1);
  }
  out.blanks(size_t(st.mgin) + 1);
  out.write(line, n);
  return h.sections;
}

Sections subgetheading(State& st, uint32_t i) {
  Heading h = decodeheading(st, i);
  if (isglossary(h)) return Sections{h.sections.at, 0};
  st.consume(i);
  return h.sections;
}

unsigned getdepth(const State& st, uint32_t i) { return st.heads.at(entryat(st, i) + 1) & 0x0F; }

}  // namespace ipf

#include "helpfile/loader.h"

#include <cstring>

namespace ipf {

namespace {

std::vector<uint32_t> table32(const Bytes& file, uint32_t at, uint32_t count) {
  std::vector<uint32_t> t(size_t(count) + 1, 0);
  for (uint32_t i = 0; i < count; ++i) t[i] = file.le32(uint64_t(at) + 4 * uint64_t(i));
  return t;
}

}  // namespace

bool signature(const Bytes& file) {
  uint8_t b = file.at(3);
  return b == 0x01 || b == 0x10;
}

Header readheader(const Bytes& f) {
  Header h;
  h.headcount = f.le16(0x08);
  h.start_of_heads = f.le32(0x0A);
  h.headbytes = f.le32(0x0E);
  h.headtable = f.le32(0x12);
  h.sectcount = f.le16(0x3E);
  h.secttable = f.le32(0x40);
  h.dictbytes = f.le32(0x44);
  h.wordcount = f.le16(0x48);
  h.dictstart = f.le32(0x4A);
  return h;
}

void loadsections(State& st, const Header& h) {
  st.sectcount = h.sectcount;
  st.allsect = table32(st.myfile.bytes(), h.secttable, h.sectcount);
}

void loadheadings(State& st, const Header& h) {
  st.headcount = h.headcount;
  st.start_of_heads = h.start_of_heads;
  st.heads = st.myfile.bytes().sub(h.start_of_heads, h.headbytes);
  st.allhead = table32(st.myfile.bytes(), h.headtable, h.headcount);
  st.headat = st.allhead;
}

void loaddictionary(State& st, const Header& h) {
  st.wordcount = h.wordcount;
  st.mmarr = st.myfile.bytes().sub(h.dictstart, h.dictbytes);
}

void buildwordp(State& st) {
  st.wordp.assign(size_t(st.wordcount) + 1, 0);
  st.words.assign(st.wordcount, Word());
  uint64_t at = 0;
  size_t text = 0;
  for (uint32_t w = 0; w < st.wordcount; ++w) {
    st.wordp[w] = uint32_t(at);
    uint8_t len = st.mmarr.at(at);
    if (len > 1) {
      st.words[w] = Word{uint32_t(text), uint8_t(len - 1)};
      text += len - 1;
    }
    at += len;
  }
  st.wordtext.assign(text + kWordSlack, 0);
  for (uint32_t w = 0; w < st.wordcount; ++w) {
    const Word& word = st.words[w];
    if (word.size) std::memcpy(&st.wordtext[word.at], st.mmarr.run(st.wordp[w] + 1, word.size), word.size);
  }
  st.wordlf = std::memchr(st.wordtext.data(), '\n', text) != nullptr;
}

}  // namespace ipf

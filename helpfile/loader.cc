/*
 * Reads the header fields of a help file and fills the run's State with the tables they point at.
 * The load functions take their offsets and counts from the Header of readheader(), and
 * buildwordp() needs the word count and block that loaddictionary() stored. filereach() leaves
 * State alone and works on whatever bytes are at hand.
 */
#include "helpfile/loader.h"

#include <algorithm>
#include <cstring>

namespace ipf {

namespace {

// A table of 32-bit entries and a 0 after them. Entries past the end of the
// file read as 0 and are left out: the table is only as long as the file.
std::vector<uint32_t> table32(const Bytes& file, uint32_t at, uint32_t count) {
  // Rounds up, so an entry cut off by the end still counts: 10 bytes with the table at 4 leave 6,
  // hence 2 entries.
  uint64_t infile = at < file.size() ? (file.size() - at + 3) / 4 : 0;
  size_t n = size_t(std::min<uint64_t>(count, infile));
  std::vector<uint32_t> t(n + 1, 0);
  for (size_t i = 0; i < n; ++i) t[i] = file.le32(uint64_t(at) + 4 * uint64_t(i));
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

uint64_t filereach(const Bytes& file) {
  constexpr uint64_t kHeaderSize = 0x4E;
  if (!signature(file)) return 8;
  if (file.avail() < kHeaderSize) return kHeaderSize;
  Header h = readheader(file);
  // Summed in 64 bits: an offset near 4 GB plus a size would wrap in 32.
  uint64_t reach = std::max({kHeaderSize, uint64_t(h.secttable) + 4 * uint64_t(h.sectcount),
                             uint64_t(h.headtable) + 4 * uint64_t(h.headcount),
                             uint64_t(h.start_of_heads) + h.headbytes, uint64_t(h.dictstart) + h.dictbytes});
  for (uint32_t s = 0; s < h.sectcount; ++s) {
    uint64_t entry = uint64_t(h.secttable) + 4 * uint64_t(s);
    // Later entries lie further on, so none of them is at hand either.
    if (entry + 4 > file.avail()) break;
    reach = std::max(reach, uint64_t(file.le32(entry)) + Bytes::kRun);
  }
  return reach;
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
  // Past the end of the data every length byte reads 0: the words there
  // are empty and are left out.
  st.wordp.clear();
  st.words.clear();
  // The first pass finds the offsets and the total text size, so that wordtext is sized once and
  // the pointers the second pass takes into it stay valid.
  uint64_t at = 0;
  size_t text = 0;
  for (uint32_t w = 0; w < st.wordcount && at < st.mmarr.avail(); ++w) {
    st.wordp.push_back(uint32_t(at));
    uint8_t len = st.mmarr.at(at);
    // The length byte counts itself: 5 means 4 bytes of text. A 0 does not advance `at`, so the
    // words after it share its offset and are empty too.
    text += len > 1 ? len - 1 : 0;
    at += len;
  }
  st.wordp.push_back(0);
  st.wordtext.assign(text + kWordSlack, 0);
  st.words.resize(st.wordp.size() - 1);
  text = 0;
  for (size_t w = 0; w < st.words.size(); ++w) {
    uint8_t len = st.mmarr.at(st.wordp[w]);
    if (len < 2) continue;
    Word& word = st.words[w];
    word.text = &st.wordtext[text];
    word.size = len - 1u;
    std::memcpy(&st.wordtext[text], st.mmarr.run(st.wordp[w] + 1, word.size), word.size);
    text += word.size;
  }
  st.wordlf = std::memchr(st.wordtext.data(), '\n', text) != nullptr;
}

}  // namespace ipf

// The state of one run: the open streams, the margin and the tables loaded
// from the help file. One instance per process; a batch search loads each
// listed file's tables into it in turn.
#pragma once

#include <cstdint>
#include <vector>

#include "helpfile/bytes.h"
#include "helpfile/infile.h"
#include "helpfile/outfile.h"

namespace ipf {

// The text of one dictionary word, in State::wordtext. At least kWordSlack
// readable bytes follow every word, so short words can be copied in one
// fixed-size move; an empty word points at kWordSlack zeros.
constexpr size_t kWordSlack = 16;
inline constexpr uint8_t kNoText[kWordSlack] = {};
struct Word {
  const uint8_t* text = kNoText;
  uint32_t size = 0;
};

struct State {
  InFile myfile;
  OutFile writefile;
  int mgin = 0;  // left margin in blanks, 0 to 198

  uint32_t headcount = 0;
  uint32_t sectcount = 0;
  uint32_t wordcount = 0;
  uint32_t start_of_heads = 0;
  Bytes heads;  // the heading block; bytes past its end read as 0
  // File offset of each heading entry, then a 0; a slot set to 0 marks its
  // heading consumed. `headat` keeps the offsets as loaded. Entries past the
  // end of the file read as 0 and are not stored, nor are the words of
  // `words` past the end of the dictionary data (they are empty).
  std::vector<uint32_t> allhead;
  std::vector<uint32_t> headat;
  std::vector<uint32_t> allsect;  // file offset of each section record, then 0
  Bytes mmarr;                    // the dictionary block
  std::vector<uint32_t> wordp;    // offset of each word in mmarr, then 0
  std::vector<Word> words;        // the text of each word, for the decoder
  std::vector<uint8_t> wordtext;  // the words back to back, then kWordSlack zeros
  bool wordlf = false;            // some word holds a LF byte

  bool consumed(uint32_t i) const { return i + size_t(1) >= allhead.size() || allhead[i] == 0; }
  void consume(uint32_t i) {
    if (i < allhead.size()) allhead[i] = 0;
  }
  uint32_t sectionat(uint32_t k) const { return k < allsect.size() ? allsect[k] : 0; }
};

}  // namespace ipf

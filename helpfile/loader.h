// Checks that a file is a help file and loads its tables.
#pragma once

#include <cstdint>

#include "helpfile/bytes.h"
#include "helpfile/state.h"

namespace ipf {

struct Header {
  uint32_t headcount = 0;
  uint32_t start_of_heads = 0;
  uint32_t headbytes = 0;
  uint32_t headtable = 0;
  uint32_t sectcount = 0;
  uint32_t secttable = 0;
  uint32_t dictbytes = 0;
  uint32_t wordcount = 0;
  uint32_t dictstart = 0;
};

// Byte 3 of a help file holds 0x01 (book) or 0x10 (help).
bool signature(const Bytes& file);
Header readheader(const Bytes& file);
// How far into the file the loader and the section reader can address,
// judged from the bytes at hand: the header and, once the bytes hold them,
// the tables and the section records that the section table points at.
// Only 8 bytes when they do not hold the signature.
uint64_t filereach(const Bytes& file);

void loadsections(State& st, const Header& h);
void loadheadings(State& st, const Header& h);
void loaddictionary(State& st, const Header& h);
// Builds wordp, and the word texts that the decoder appends.
void buildwordp(State& st);

}  // namespace ipf

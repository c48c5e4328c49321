// The book's index, as its reader turns to it: the entries of the index
// table, sorted as a reader expects, each with the headings it leads to.
//
// The table stores `count` entries: u8 n, u8 flags, u8 k, u16 heading, n
// bytes of text, k u32 synonym offsets. Flags 0x01 mark a first-level
// entry, 0x02 a second-level one (under the first-level entry before it),
// 0x80 text that starts with a sort key: a length byte, the key, then the
// text shown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reader/openbook.h"

namespace ipfdoc {

struct IndexEntry {
  std::string text;                // UTF-8, as shown
  std::string key;                 // what it sorts by: its sort key or text, folded
  unsigned level = 1;              // 1, or 2 for an entry under a first-level one
  int64_t parent = -1;             // of a second-level entry, its first-level entry in the list
  std::vector<uint32_t> headings;  // in book order, each once
};

// The entries, each first-level one followed by its second-level ones.
// Entries of the same text (under the same first-level entry) are one
// entry leading to each of their headings. A heading number past the
// book's headings is left out; a second-level entry before any
// first-level one is read as first-level.
std::vector<IndexEntry> readindex(const OpenBook& b);

// The order of the index: numbers by their value, the rest by character.
// Both sides are folded keys.
bool indexorder(std::string_view a, std::string_view b);

}  // namespace ipfdoc

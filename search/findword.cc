/*
 * Walks the dictionary from entry to entry by the length bytes, copying each word into a local
 * buffer, folded if need be, and comparing it there with the pattern.
 */
#include "search/findword.h"

#include <cstring>
#include <string_view>

#include "search/fold.h"

namespace ipf {

uint32_t findword(std::string& pattern, uint32_t wordcount, std::vector<uint32_t>& foundwords, int hitlist,
                  const Bytes& mmarr, SearchKind kind) {
  bool whole = kind.wholeword;
  bool exact = kind.exactcase;
  if (!exact) fold(pattern);
  char word[255];
  uint32_t found = 0;
  uint64_t at = 0;
  for (uint32_t w = 0; w < wordcount; ++w) {
    uint8_t len = mmarr.at(at);
    // Lengths 0 and 1 both give an empty word, which keeps `len - 1` from wrapping.
    size_t size = len > 1 ? len - 1 : 0;
    const uint8_t* text = mmarr.run(at + 1, size);
    if (const void* nul = std::memchr(text, 0, size)) size = size_t(static_cast<const uint8_t*>(nul) - text);
    copyfolded(text, size, exact, word);
    std::string_view v(word, size);
    if (whole ? v == pattern : v.find(pattern) != std::string_view::npos) {
      if (hitlist == 0) return 1;
      // Stored by index, so the caller must size foundwords for wordcount entries beforehand.
      foundwords[found++] = w;
    }
    at += len;
  }
  return found;
}

}  // namespace ipf

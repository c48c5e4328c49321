// A book's dictionary words as a reader of the text needs them: converted
// (to UTF-8, or to a page's stand-ins), back to back in one string, each
// followed by a LF, with where each starts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "helpfile/book.h"
#include "reader/codepage.h"

namespace ipfdoc {

struct Dictionary {
  // convertwords() puts this many zero bytes after the last word, so that
  // any word can be read in fixed 16-byte moves.
  static constexpr size_t kSlack = 16;

  std::string text;
  std::vector<uint32_t> start;  // then the end

  size_t size() const { return start.empty() ? 0 : start.size() - 1; }
  std::string_view word(size_t w) const {
    return std::string_view(text).substr(start[w], start[w + 1] - start[w] - 1);
  }
};

// The book's words in UTF-8 through `page`, or as stored when it is null.
Dictionary convertwords(const ipf::Book& book, const CodePage* page);

}  // namespace ipfdoc

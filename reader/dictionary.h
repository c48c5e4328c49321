// A book's dictionary words as a reader of the text needs them: converted
// (to UTF-8, or kept as stored), in one string, each followed by a LF,
// the string ending in kSlack zero bytes. All at once (convertwords), or
// one word at a time as a search reaches the headings that list them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "helpfile/book.h"
#include "reader/codepage.h"

namespace ipfdoc {

class Dictionary {
 public:
  // The text ends in this many zero bytes, so that any word can be read
  // in fixed 16-byte moves.
  static constexpr size_t kSlack = 16;

  // `words` words, each empty until it is set.
  explicit Dictionary(size_t words = 0) : start_(words, 0), size_(words, 0), text_(kSlack, '\0') {}

  size_t size() const { return start_.size(); }
  std::string_view word(size_t w) const { return std::string_view(text_.data() + start_[w], size_[w]); }

  // Adds the next word.
  void add(std::string_view text) {
    start_.push_back(0);
    size_.push_back(0);
    set(start_.size() - 1, text);
  }
  // Word w's text, in place of what it was.
  void set(size_t w, std::string_view text) {
    text_.resize(text_.size() - kSlack);
    start_[w] = uint32_t(text_.size());
    size_[w] = uint32_t(text.size());
    text_ += text;
    text_ += '\n';
    text_.append(kSlack, '\0');
  }
  // Room for `bytes` more bytes of text, made once.
  void reserve(size_t words, size_t bytes) {
    start_.reserve(words);
    size_.reserve(words);
    text_.reserve(text_.size() + bytes + words);
  }

 private:
  std::vector<uint32_t> start_;
  std::vector<uint32_t> size_;
  std::string text_;
};

// The book's words in UTF-8 through `page`, or as stored when it is null.
Dictionary convertwords(const ipf::Book& book, const CodePage* page);
// Word w of the book through `page` into `words`.
void convertword(const ipf::Book& book, const CodePage& page, uint32_t w, Dictionary& words);

}  // namespace ipfdoc

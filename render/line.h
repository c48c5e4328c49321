// The buffer of converted lines: the current line at its end and, before
// it, the suspended lines of the headings whose expansion is under way, so
// that nested expansions stack up in one allocation. It grows as needed.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>

#include "render/slack.h"

namespace ipf {

class LineBuffer {
 public:
  // Bytes kept after the capacity, so that a line can be copied in
  // fixed-size moves that run past its end (render/slack.h). There is
  // always a buffer.
  static constexpr size_t kSlack = kLineSlack;

  LineBuffer() { grow(1); }

  size_t size() const { return size_; }
  size_t capacity() const { return cap_; }
  char* data() { return data_.get(); }
  // Room for n more bytes at the end; commit() takes in those written.
  char* reserve(size_t n) {
    if (cap_ - size_ < n) grow(n);
    return data_.get() + size_;
  }
  void commit(size_t n) { size_ += n; }
  void append(const void* s, size_t n) {
    std::memcpy(reserve(n), s, n);
    size_ += n;
  }
  // Cuts the buffer to n bytes, or pads it with blanks to n bytes.
  void resize(size_t n) {
    if (n > size_) std::memset(reserve(n - size_), ' ', n - size_);
    size_ = n;
  }
  // A capacity of at least n bytes, the bytes kept.
  void makecapacity(size_t n) {
    if (cap_ < n) grow(n - size_);
  }
  // Takes the buffer to n bytes (n <= capacity), written by the caller.
  void setsize(size_t n) { size_ = n; }

 private:
  void grow(size_t n) {
    size_t cap = cap_ ? cap_ : 256;
    while (cap - size_ < n) cap *= 2;
    std::unique_ptr<char[]> data(new char[cap + kSlack]());
    if (size_) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    cap_ = cap;
  }

  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
  size_t cap_ = 0;
};

// One line: the buffer from `start` to its end.
class Line {
 public:
  Line(LineBuffer& buf, size_t start) : buf_(buf), start_(start) {}

  size_t size() const { return buf_.size() - start_; }
  char* data() { return buf_.data() + start_; }
  void resize(size_t n) { buf_.resize(start_ + n); }
  // Room to write the line anew, n bytes from its start, which setsize()
  // then takes in.
  char* rewrite(size_t n) {
    buf_.makecapacity(start_ + n);
    return data();
  }
  void setsize(size_t n) { buf_.setsize(start_ + n); }

 private:
  LineBuffer& buf_;
  size_t start_;
};

}  // namespace ipf

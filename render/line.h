// A line of converted text, kept at the end of a buffer that it shares with
// the suspended lines of the headings being expanded around it, so that
// nested expansions stack up in one allocation.
#pragma once

#include <cstddef>
#include <string>

namespace ipf {

class Line {
 public:
  Line(std::string& store, size_t start) : store_(store), start_(start) {}

  size_t size() const { return store_.size() - start_; }
  char* data() { return &store_[start_]; }
  void append(const void* s, size_t n) { store_.append(static_cast<const char*>(s), n); }
  void push(char c) { store_.push_back(c); }
  void resize(size_t n) { store_.resize(start_ + n, ' '); }

 private:
  std::string& store_;
  size_t start_;
};

}  // namespace ipf

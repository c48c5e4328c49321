// The input file, mapped or read whole into memory, and read only through a
// Bytes window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "helpfile/bytes.h"

namespace ipf {

class InFile {
 public:
  InFile() = default;
  ~InFile() { close(); }
  InFile(const InFile&) = delete;
  InFile& operator=(const InFile&) = delete;

  // Reads the whole file. False when it cannot be opened; a read error ends
  // the data where it happened.
  bool open(const std::string& path);
  // Takes a copy of bytes held in memory.
  void assign(const uint8_t* data, size_t n);
  void close();

  bool isopen() const { return open_; }
  const Bytes& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> data_;
  void* map_ = nullptr;
  size_t mapsize_ = 0;
  Bytes bytes_;
  bool open_ = false;
};

}  // namespace ipf

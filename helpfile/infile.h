// The input file, read only through a Bytes window.
//
// A regular file is mapped (or, when it cannot be, read whole); a page that
// the file stops backing during the run reads as zeros and changed() turns
// true. A stream (a pipe, a device) is read only as far as a help file's
// header and tables can reach, and not past its first eight bytes when they
// do not hold a help file's signature. A folder cannot be opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "helpfile/buffer.h"
#include "helpfile/bytes.h"
#include "helpfile/mapguard.h"

namespace ipf {

class InFile {
 public:
  // Which files open() takes.
  enum class Accept {
    Any,      // regular files and streams
    Regular,  // regular files only, opened without waiting for a writer
  };

  InFile() = default;
  ~InFile() { close(); }
  InFile(const InFile&) = delete;
  InFile& operator=(const InFile&) = delete;

  // How a regular file is held.
  enum class Hold {
    Map,   // mapped, read as it is touched
    Text,  // read when it is at most 64 MiB, and then only the runs
           // that readers of its text address (textspans()), the rest
           // reading as zeros: for a run over many books, where setting
           // up and tearing down a mapping per book costs more than the
           // reading, and a book's pictures, index and full-text table
           // are a third of its bytes
  };

  // False when the file cannot be opened, is a folder, is not of a kind
  // that `accept` takes, or cannot be held in memory.
  bool open(const std::string& path, Accept accept = Accept::Any, Hold hold = Hold::Map);
  // Takes a copy of bytes held in memory.
  void assign(const uint8_t* data, size_t n);
  void close();

  bool isopen() const { return open_; }
  const Bytes& bytes() const { return bytes_; }
  // The file shrank while it was mapped: some of what was read is zeros.
  // Still answers after close(), until the next open().
  bool changed() const { return changed_ || (guard_ && guard_->changed()); }

 private:
  bool openregular(int fd, uint64_t size);
  bool readwhole(int fd, uint64_t size);
  bool readtext(int fd, uint64_t size);
  bool openstream(int fd);
  bool readinto(int fd, uint64_t upto);

  Table<uint8_t> data_;
  void* map_ = nullptr;
  size_t mapsize_ = 0;
  std::unique_ptr<MapGuard> guard_;
  Bytes bytes_;
  bool open_ = false;
  bool changed_ = false;
};

}  // namespace ipf

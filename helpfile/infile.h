// The input file, read only through a Bytes window.
//
// A regular file is mapped (or, when it cannot be, read whole), or for a
// run over many books read in part, as its text's readers need it; a page
// that the file stops backing during the run reads as zeros and changed()
// turns true. A stream (a pipe, a device) is read only as far as a help file's
// header and tables can reach, and not past its first eight bytes when they
// do not hold a help file's signature. A folder cannot be opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "helpfile/book.h"
#include "helpfile/buffer.h"
#include "helpfile/bytes.h"
#include "os/os.h"

namespace ipf {

// Hold::Text's buffer, every byte zero but those of the book read into it.
// Each thread keeps the one it read its last book into, zeroed again, for
// its next book: a run over many books then neither faults in fresh pages
// nor zeroes a whole book for each. A larger one comes zeroed from
// calloc(), whose pages are touched only where a book is read in.
struct TextBuffer {
  TextBuffer() = default;
  ~TextBuffer();
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;
  // At least n bytes, all zero; false when there is no memory for them.
  bool fit(size_t n);

  uint8_t* bytes = nullptr;
  size_t size = 0;
  bool taken = false;
};

class InFile : public Fetcher {
 public:
  // Which files open() takes.
  enum class Accept {
    Any,      // regular files and streams
    Regular,  // regular files only, opened without waiting for a writer
  };

  InFile() = default;
  ~InFile();
  InFile(const InFile&) = delete;
  InFile& operator=(const InFile&) = delete;

  // How a regular file is held.
  enum class Hold {
    Map,   // mapped, read as it is touched
    Text,  // read when it is at most 64 MiB, and then only what readers
           // of its text address: the header, tables and blocks at once
           // (textspans()), the section records as need() asks for them,
           // the rest reading as zeros. For a run over many books, where
           // setting up and tearing down a mapping per book costs more
           // than the reading, a book's pictures, index and full-text
           // table are a third of its bytes, and a search that stops at
           // the first heading found reads few of its records.
  };

  // False when the file cannot be opened, is a folder, is not of a kind
  // that `accept` takes, or cannot be held in memory.
  bool open(const std::string& path, Accept accept = Accept::Any, Hold hold = Hold::Map);
  // Takes a copy of bytes held in memory.
  void assign(const uint8_t* data, size_t n);
  void close();

  // Reads bytes `at` to at + n - 1 of a file held as Hold::Text, when they
  // were not read yet; true when it read any. Under any other hold every
  // byte is at hand already. What it reads was there to be read: the
  // bytes a reader sees do not change, hence const.
  bool need(uint64_t at, uint64_t n) const;
  void fetch(uint64_t at, uint64_t n) const override { need(at, n); }

  bool isopen() const { return open_; }
  const Bytes& bytes() const { return bytes_; }
  // The file shrank while it was mapped: some of what was read is zeros.
  // Still answers after close(), until the next open().
  bool changed() const { return changed_ || map_.changed(); }

 private:
  bool openregular(int fd, uint64_t size);
  bool readwhole(int fd, uint64_t size);
  bool opentext(int fd, uint64_t size);
  bool openstream(int fd);
  bool readinto(int fd, uint64_t upto);

  Table<uint8_t> data_;
  // Hold::Text: the file kept open, the buffer read into, which of its
  // chunks were read.
  int fd_ = -1;
  TextBuffer* text_ = nullptr;
  std::unique_ptr<TextBuffer> owntext_;
  mutable std::vector<bool> chunks_;
  os::Mapping map_;
  Bytes bytes_;
  bool open_ = false;
  mutable bool changed_ = false;
};

}  // namespace ipf

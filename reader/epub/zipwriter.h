// A zip archive written entry by entry into an open file, through
// minizip. Each entry's bytes go through deflate to the file as they
// come: what is held is a megabyte of the archive at most. The archive is
// the same for the same entries: every entry has one fixed time and no
// extra fields. It stays within the zip format's plain limits (65,534
// entries, 4 GB): an archive that would pass them is a failure, as the
// minizip here writes no zip64 records.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>

namespace ipfdoc {

class ZipWriter {
 public:
  // Writes to the file open as `fd` from where it stands, which must be a
  // file it can seek in (each entry's header is written again with its
  // size and checksum) and which it leaves open.
  explicit ZipWriter(int fd);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Starts the entry `name`, deflated or, unless `compress`, stored as it
  // is. Each call says whether all went well so far; after a failure,
  // error() says why, and the others do nothing.
  bool begin(const std::string& name, bool compress = true);
  bool write(const std::string& bytes);
  bool end();
  // Writes the central directory and what is still held, and leaves the
  // file's offset at the archive's end.
  bool finish();
  const std::string& error() const { return error_; }

  // minizip's file functions, on what this holds.
  uint64_t tell() const { return at_; }
  bool seek(uint64_t to);
  size_t put(const void* bytes, size_t n);

 private:
  bool check(int result, const char* what);
  bool deflated(int mode);
  bool withinlimits();
  bool flush();

  int fd_;
  // What is written goes to `held_`, which starts at `heldfrom_` in the
  // file and goes to the file as a whole when it is large. minizip goes
  // back to each entry's header as the entry ends: in a file written as
  // it came, each entry would cost a seek and two small writes.
  std::string held_;
  uint64_t heldfrom_ = 0;
  uint64_t at_ = 0;      // where the next byte goes
  void* zip_ = nullptr;  // minizip's zipFile
  // One deflate stream for every entry, reset for each: entries are many
  // and mostly small, and a new stream each would cost more than its
  // bytes. minizip takes the entries raw.
  z_stream deflate_{};
  bool deflating_ = false;  // the entry being written is deflated
  uint32_t crc_ = 0;
  uint64_t size_ = 0;        // of the entry, as it was given
  uint64_t entrystart_ = 0;  // where its header is
  uint32_t entries_ = 0;
  std::string out_;  // deflate's output, for minizip
  std::string error_;
};

}  // namespace ipfdoc

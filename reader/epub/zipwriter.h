// A zip archive written entry by entry into an open file, through
// minizip: each entry's bytes go through deflate to the file as they come,
// so that no entry is held whole. The archive is the same for the same
// entries: every entry has one fixed time and no extra fields.
#pragma once

#include <cstdio>
#include <string>

namespace ipfdoc {

class ZipWriter {
 public:
  // Writes to `file`, which must be a file it can seek in (minizip goes
  // back to each entry's header to set its size and checksum) and which
  // it leaves open.
  explicit ZipWriter(std::FILE* file);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Starts the entry `name`, deflated or, unless `compress`, stored as it
  // is. Each call says whether all went well so far; after a failure,
  // error() says why, and the others do nothing.
  bool begin(const std::string& name, bool compress = true);
  bool write(const std::string& bytes);
  bool end();
  // Writes the central directory.
  bool finish();
  const std::string& error() const { return error_; }

 private:
  bool check(int result, const char* what);

  std::FILE* file_;
  void* zip_ = nullptr;  // minizip's zipFile
  std::string error_;
};

}  // namespace ipfdoc

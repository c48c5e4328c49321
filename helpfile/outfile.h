// The output text file. Every LF written is stored as CR LF, whatever the
// platform; no other byte is changed. Writes are buffered, full buffers are
// written in the background, and the first failure is remembered so that a
// run can report it and stop early.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "helpfile/buffer.h"
#include "helpfile/threads.h"
#include "helpfile/writer.h"

namespace ipf {

class OutFile {
 public:
  explicit OutFile(ThreadStarter start = startthread);
  ~OutFile();
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;

  // Creates the file, or empties it. False when it cannot be opened.
  bool open(const std::string& path);
  // No file: bytes are counted and dropped, and the stream fails once more
  // than `cap` bytes were written (for running books from memory).
  void discard(uint64_t cap);
  // No file: the first n bytes of the buffer go on to `to` whenever it is
  // full or flush() is called. `to` may keep the buffer itself and put
  // another in its place, of any size; it returns false when it could not
  // take the bytes.
  using Relay = std::function<bool(Buffer& buf, size_t n)>;
  void relay(Relay to);

  void write(const char* s, size_t n);
  // Writes n bytes as they are: a LF stays a LF.
  void raw(const char* s, size_t n);
  // Writes the first n bytes of `buf` as they are, after what is buffered.
  // A file takes the buffer itself, without copying it, and gives back in
  // `buf` one it is done with (possibly empty).
  void hand(Buffer& buf, size_t n);
  void write(const std::string& s) { write(s.data(), s.size()); }
  void blanks(size_t n);
  void newline() { raw("\r\n", 2); }
  // Writes s and a line end; `lf` false promises that s holds no LF.
  void line(const char* s, size_t n, bool lf = true) {
    if (n + 2 <= buf_.size() - used_ && (!lf || !std::memchr(s, '\n', n))) {
      char* to = buf_.data() + used_;
      std::memcpy(to, s, n);
      to[n] = '\r';
      to[n + 1] = '\n';
      used_ += n + 2;
      return;
    }
    write(s, n);
    newline();
  }

  // Room for n bytes written straight into the buffer; commit() takes in
  // those written, which must hold no LF.
  char* reserve(size_t n) {
    if (n > buf_.size() - used_) flush();
    if (n > buf_.size()) buf_.resize(bufsize_ = n);
    return buf_.data() + used_;
  }
  void commit(size_t n) { used_ += n; }

  // Hands the buffered bytes on.
  void flush();
  // From now on the bytes handed on are written by the calling thread,
  // after those before them (Writer::direct).
  void direct();
  // Writes `s` over the first bytes of the file; the rest stays as written.
  void overwritestart(const char* s, size_t n);
  // Flushes and closes. False when any write, seek or the close failed.
  bool close();

  bool isopen() const { return file_ || discarding_ || relay_; }
  // The file opened is a regular file (not a terminal, a pipe, a device).
  bool regular() const { return regular_; }
  bool failed() const { return failed_; }
  uint64_t written() const { return written_ + used_; }

 private:
  // Hands the buffered bytes on; the buffer may be given away for another,
  // possibly an empty one.
  void send();

  std::FILE* file_ = nullptr;
  bool discarding_ = false;
  Relay relay_;
  uint64_t cap_ = 0;
  bool failed_ = false;
  bool regular_ = false;
  Buffer buf_;
  size_t bufsize_ = 0;
  size_t used_ = 0;
  uint64_t written_ = 0;
  Writer writer_;
};

}  // namespace ipf

// Writes the buffers of an output file on a thread of its own, so that the
// kernel copies one buffer into the file while the next one is filled. One
// buffer is in flight at a time; the thread starts with the first one, and
// when no thread can be started the buffers are written on the spot.
#pragma once

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "helpfile/buffer.h"
#include "helpfile/threads.h"

namespace ipf {

class Writer {
 public:
  explicit Writer(ThreadStarter start = startthread) : start_(std::move(start)) {}
  ~Writer() { stop(); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Hands the first n bytes of `buf` to the thread, to be written to
  // `file`, and gives back in `buf` the buffer written before, which may be
  // empty. Waits while that one is still being written. False when a write
  // has failed since the last drain().
  bool post(std::FILE* file, Buffer& buf, size_t n);
  // Waits until everything posted is written. False when a write has failed
  // since the last drain().
  bool drain();
  // Drains and ends the thread.
  void stop();

 private:
  void loop();

  ThreadStarter start_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::FILE* file_ = nullptr;
  Buffer inflight_;
  size_t size_ = 0;
  bool busy_ = false;  // inflight_ holds bytes to write
  bool quit_ = false;
  bool failed_ = false;
};

}  // namespace ipf

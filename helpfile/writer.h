// Writes the buffers of an output file on a thread of its own, so that the
// kernel copies buffers into the file while the next ones are filled. Up
// to kQueued buffers wait their turn, so that a thread that hands one on
// seldom waits for the write of the one before; buffers that were written
// go back to whoever posts next. The thread starts with the first buffer.
// On one processor, when no thread can be started, or when the caller asks
// for it, the buffers are written on the spot: a writer thread could only
// take turns with the callers' threads.
#pragma once

#include <condition_variable>
#include <cstdio>
#include <deque>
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

  // Buffers that may wait to be written at once.
  static constexpr size_t kQueued = 2;

  // Hands the first n bytes of `buf` to the thread, to be written to
  // `file` after those posted before, and gives back in `buf` a buffer
  // already written, or an empty one. Waits while kQueued buffers wait.
  // False when a write has failed since the last drain().
  bool post(std::FILE* file, Buffer& buf, size_t n);
  // Waits until everything posted is written. False when a write has failed
  // since the last drain().
  bool drain();
  // From now until stop(), buffers are written by the thread that posts
  // them, after those posted before: for callers whose own threads keep
  // every processor busy, to which a writer thread only adds switches.
  void direct();
  // Drains and ends the thread.
  void stop();

 private:
  struct Job {
    std::FILE* file;
    Buffer buf;
    size_t size;
  };

  void loop();

  ThreadStarter start_;
  std::thread thread_;
  bool onthespot_ = false;  // no thread: buffers are written by post()
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> queue_;     // the first is being written
  std::vector<Buffer> done_;  // written, to be given back
  bool quit_ = false;
  bool failed_ = false;
};

}  // namespace ipf

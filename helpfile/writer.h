// Writes the buffers of an output file on a thread of its own, so that the
// kernel copies buffers into the file while the next ones are filled. Up
// to kQueued buffers wait their turn, so that a thread that hands one on
// seldom waits for the write of the one before; buffers that were written
// go back to whoever posts next. The thread starts with the first buffer.
// On one processor, when no thread can be started, or when the caller asks
// for it, the buffers are written on the spot: a writer thread could only
// take turns with the callers' threads.
//
// Whatever the sizes of the buffers, the file is written in whole blocks
// of kBlock bytes that start at multiples of kBlock: the bytes of a buffer
// past the last block boundary it reaches wait, in the buffer, for those
// of the next. Writing a large file so costs the kernel a tenth less than
// in writes that straddle its blocks (measured with 256 KB buffers on
// ext4). The last bytes go when the writer drains.
#pragma once

#include <condition_variable>
#include <cstdint>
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
  // The size and alignment of the writes to the file.
  static constexpr size_t kBlock = size_t(1) << 18;
  // Buffers whose bytes may wait for a block boundary; when more would,
  // they are written as they stand.
  static constexpr size_t kHeld = 3;

  // How many of `have` bytes that start `offset` bytes into the file to
  // write now: up to the last block boundary they reach, or none when they
  // reach none.
  static size_t blockbytes(uint64_t offset, size_t have);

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
  // Drains and ends the thread; the next buffer posted starts a file.
  void stop();

 private:
  struct Job {
    std::FILE* file;
    Buffer buf;
    size_t size;
  };

  // Bytes of a buffer that wait for the write that reaches a block
  // boundary.
  struct Held {
    Buffer buf;
    size_t from;
    size_t size;
  };

  void loop();
  // Ends the thread once the buffers queued are written.
  void join();
  // Writes the bytes held, in order, up to the last block boundary they
  // reach, or all of them when `all` or when more than kHeld buffers hold
  // bytes. Called by one thread at a time: the writer thread, or the
  // posting threads in turn. False when the write failed.
  bool writeheld(bool all);
  // Moves the buffers whose bytes are all written to done_.
  void release();

  ThreadStarter start_;
  std::thread thread_;
  bool onthespot_ = false;  // no thread: buffers are written by post()
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> queue_;      // the first is being written
  std::vector<Buffer> done_;   // written, to be given back
  std::FILE* file_ = nullptr;  // of the bytes held
  std::vector<Held> held_;     // posted, not yet written
  uint64_t offset_ = 0;        // bytes written to the file
  bool quit_ = false;
  bool failed_ = false;
};

}  // namespace ipf

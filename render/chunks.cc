#include "render/chunks.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <thread>

#include "helpfile/heading.h"
#include "render/decoder.h"

namespace ipf {

namespace {

// Passes the bytes of the chunks to the output in chunk order: a chunk's
// bytes wait until every chunk before it has been passed whole.
class Sequence {
 public:
  explicit Sequence(OutFile& out) : out_(out) {}

  // Hands the first n bytes of `buf` of chunk k to the output once it is
  // chunk k's turn; `buf` may come back as another buffer. False once the
  // output has failed.
  bool pass(size_t k, Buffer& buf, size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    turn_.wait(lock, [&] { return head_ == k || failed_; });
    if (failed_) return false;
    out_.hand(buf, n);
    failed_ = out_.failed();
    return !failed_;
  }
  // Ends chunk k: the turn goes on to chunk k + 1.
  void finish(size_t k) {
    std::unique_lock<std::mutex> lock(mutex_);
    turn_.wait(lock, [&] { return head_ == k || failed_; });
    ++head_;
    turn_.notify_all();
  }
  // A chunk could not be converted (out of memory): no chunk waits for it,
  // and none writes any more.
  void abandon() {
    std::unique_lock<std::mutex> lock(mutex_);
    failed_ = true;
    outofmemory_ = true;
    turn_.notify_all();
  }
  bool failed() const { return failed_; }
  bool outofmemory() const { return outofmemory_; }

 private:
  OutFile& out_;
  std::mutex mutex_;
  std::condition_variable turn_;
  size_t head_ = 0;
  std::atomic<bool> failed_{false};
  bool outofmemory_ = false;
};

// One thread's share: it takes the next chunk until none is left. Running
// out of memory abandons the conversion instead of ending the process.
void work(const Book& book, Marks& marks, const Options& options, const std::vector<uint32_t>& headings,
          size_t chunk, std::atomic<size_t>& next, Sequence& sequence) {
  try {
    size_t k = 0;
    OutFile out;
    out.relay([&](Buffer& buf, size_t n) { return sequence.pass(k, buf, n); });
    Decoder decoder(book, marks, out, options);
    while ((k = next++) * chunk < headings.size()) {
      size_t end = std::min(headings.size(), (k + 1) * chunk);
      for (size_t h = k * chunk; h < end && !sequence.failed() && !out.failed(); ++h)
        decoder.run(getheading(book, marks, out, headings[h], HeadingLine::Text, options));
      out.flush();
      sequence.finish(k);
    }
  } catch (const std::bad_alloc&) {
    sequence.abandon();
  }
}

}  // namespace

void convertchunks(const Book& book, Marks& marks, const Options& options,
                   const std::vector<uint32_t>& headings, size_t chunk, unsigned threads, OutFile& out,
                   const ThreadStarter& start) {
  Sequence sequence(out);
  std::atomic<size_t> next{0};
  chunk = std::max<size_t>(chunk, 1);
  std::thread helper;
  if (threads > 1) {
    try {
      helper = start([&] { work(book, marks, options, headings, chunk, next, sequence); });
    } catch (const std::exception&) {
      // No thread to be had: this one converts every chunk.
    }
  }
  work(book, marks, options, headings, chunk, next, sequence);
  if (helper.joinable()) helper.join();
  if (sequence.outofmemory()) throw std::bad_alloc();
}

}  // namespace ipf

#include "render/parallel.h"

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

// Passes the bytes of the parts to the output in part order: a part's
// bytes wait until every part before it has been passed whole.
class Sequence {
 public:
  explicit Sequence(OutFile& out) : out_(out) {}

  // Writes bytes of part k once it is part k's turn. False once the output
  // has failed.
  bool pass(size_t k, const char* s, size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    turn_.wait(lock, [&] { return head_ == k || failed_; });
    if (failed_) return false;
    out_.raw(s, n);
    failed_ = out_.failed();
    return !failed_;
  }
  // Ends part k: the turn goes on to part k + 1.
  void finish(size_t k) {
    std::unique_lock<std::mutex> lock(mutex_);
    turn_.wait(lock, [&] { return head_ == k || failed_; });
    ++head_;
    turn_.notify_all();
  }
  // A part could not be converted (out of memory): no part waits for it,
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

// One thread's share: it takes the next part until none is left. Running
// out of memory abandons the conversion instead of ending the process.
void work(State& st, const Conversion& c, const std::vector<uint32_t>& headings, size_t part,
          std::atomic<size_t>& next, Sequence& sequence) {
  try {
    size_t k = 0;
    OutFile out;
    out.relay([&](const char* s, size_t n) { return sequence.pass(k, s, n); });
    Decoder decoder(st, out, c.follow, c.width, c.style);
    while ((k = next++) * part < headings.size()) {
      size_t end = std::min(headings.size(), (k + 1) * part);
      for (size_t h = k * part; h < end && !sequence.failed() && !out.failed(); ++h)
        decoder.run(getheading(st, out, headings[h], int(c.mode), c.style));
      out.flush();
      sequence.finish(k);
    }
  } catch (const std::bad_alloc&) {
    sequence.abandon();
  }
}

}  // namespace

void convertparts(State& st, const Conversion& c, const std::vector<uint32_t>& headings, size_t part,
                  unsigned threads) {
  // Runs across the end of the file are handed out from a copy that is
  // made once, here, so that the threads only read the windows.
  st.myfile.bytes().maketail();
  st.heads.maketail();
  Sequence sequence(st.writefile);
  std::atomic<size_t> next{0};
  part = std::max<size_t>(part, 1);
  std::thread helper;
  if (threads > 1) {
    try {
      helper = std::thread(work, std::ref(st), std::cref(c), std::cref(headings), part, std::ref(next),
                           std::ref(sequence));
    } catch (const std::exception&) {
      // No thread to be had: this one does all the parts.
    }
  }
  work(st, c, headings, part, next, sequence);
  if (helper.joinable()) helper.join();
  if (sequence.outofmemory()) throw std::bad_alloc();
}

}  // namespace ipf

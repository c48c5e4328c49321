#include "render/chunks.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "helpfile/heading.h"
#include "render/decoder.h"

namespace ipf {

namespace {

// Passes the bytes of the chunks to the output in chunk order. A thread
// leaves each piece of its chunk here and goes on; the pieces of the chunk
// whose turn it is are written by whichever thread finds them, one thread
// at a time, outside the lock, while the other converts. What is held
// stays small: a chunk starts only when it is fewer than kAhead chunks
// ahead of the turn, and a chunk that holds kHeld pieces waits for its
// turn before it leaves another.
class Sequence {
 public:
  explicit Sequence(OutFile& out) : out_(out) {}

  // Waits until chunk k may start. False once the output has failed.
  bool begin(size_t k) {
    std::unique_lock<std::mutex> lock(mutex_);
    turn_.wait(lock, [&] { return k < head_ + kAhead || failed_; });
    return !failed_;
  }
  // Takes the first n bytes of `buf` as chunk k's next piece and puts
  // another buffer in its place, possibly an empty one. False once the
  // output has failed.
  bool pass(size_t k, Buffer& buf, size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    Slot& slot = slots_[k % kAhead];
    turn_.wait(lock, [&] { return head_ == k || slot.pieces.size() < kHeld || failed_; });
    if (failed_) return false;
    slot.pieces.push_back(Piece{std::move(buf), n});
    Buffer spare;
    if (!spares_.empty()) {
      spare.swap(spares_.back());
      spares_.pop_back();
    }
    buf.swap(spare);
    emit(lock);
    return !failed_;
  }
  // Ends chunk k.
  void finish(size_t k) {
    std::unique_lock<std::mutex> lock(mutex_);
    slots_[k % kAhead].done = true;
    emit(lock);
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
  static constexpr size_t kAhead = 3;
  static constexpr size_t kHeld = 4;

  struct Piece {
    Buffer buf;
    size_t size;
  };
  struct Slot {
    std::vector<Piece> pieces;
    bool done = false;
  };

  // Writes the pieces whose turn has come and moves the turn on past the
  // chunks that are done, unless another thread is doing so.
  void emit(std::unique_lock<std::mutex>& lock) {
    if (emitting_) return;
    emitting_ = true;
    std::vector<Piece> now;
    while (!failed_) {
      Slot& slot = slots_[head_ % kAhead];
      if (slot.pieces.empty()) {
        if (!slot.done) break;
        slot.done = false;
        ++head_;
        turn_.notify_all();
        continue;
      }
      now.swap(slot.pieces);
      lock.unlock();
      bool ok = true;
      for (Piece& piece : now) {
        if (ok) out_.hand(piece.buf, piece.size);
        ok = ok && !out_.failed();
      }
      lock.lock();
      for (Piece& piece : now)
        if (piece.buf.capacity()) spares_.push_back(std::move(piece.buf));
      now.clear();
      if (!ok) failed_ = true;
      turn_.notify_all();
    }
    emitting_ = false;
  }

  OutFile& out_;
  std::mutex mutex_;
  std::condition_variable turn_;
  size_t head_ = 0;  // the chunk whose turn it is
  Slot slots_[kAhead];
  std::vector<Buffer> spares_;
  bool emitting_ = false;  // a thread is writing pieces
  std::atomic<bool> failed_{false};
  bool outofmemory_ = false;
};

// One thread's share: it takes the next chunk until none is left. Running
// out of memory abandons the conversion instead of ending the process.
void work(const Book& book, Marks& marks, const Options& options, uint32_t from, uint32_t end, size_t chunk,
          std::atomic<size_t>& next, Sequence& sequence) {
  try {
    size_t k = 0;
    OutFile out;
    out.relay([&](Buffer& buf, size_t n) { return sequence.pass(k, buf, n); });
    Decoder decoder(book, marks, out, options);
    const size_t count = end - from;
    while ((k = next++) * chunk < count && sequence.begin(k)) {
      const uint32_t last = uint32_t(from + std::min(count, (k + 1) * chunk));
      for (uint32_t h = uint32_t(from + k * chunk); h < last && !sequence.failed() && !out.failed(); ++h)
        if (!marks.consumed(h)) decoder.run(getheading(book, marks, out, h, HeadingLine::Text, options));
      out.flush();
      sequence.finish(k);
    }
  } catch (const std::bad_alloc&) {
    sequence.abandon();
  }
}

}  // namespace

void convertchunks(const Book& book, Marks& marks, const Options& options, uint32_t from, uint32_t end,
                   size_t chunk, unsigned threads, OutFile& out, const ThreadStarter& start) {
  Sequence sequence(out);
  std::atomic<size_t> next{0};
  chunk = std::max<size_t>(chunk, 1);
  std::thread helper;
  if (threads > 1) {
    // The two converting threads write the output themselves.
    out.direct();
    try {
      helper = start([&] { work(book, marks, options, from, end, chunk, next, sequence); });
    } catch (const std::exception&) {
      // No thread to be had: this one converts every chunk.
    }
  }
  work(book, marks, options, from, end, chunk, next, sequence);
  if (helper.joinable()) helper.join();
  if (sequence.outofmemory()) throw std::bad_alloc();
}

}  // namespace ipf

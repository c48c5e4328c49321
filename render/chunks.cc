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

// Passes the bytes of the chunks to the output in chunk order. The pieces
// of the chunk whose turn it is go on at once; a piece of a later chunk is
// held until its turn comes, so that the thread converting it goes on
// instead of waiting. What is held stays small: a chunk starts only when
// it is fewer than kAhead chunks ahead of the turn, and a chunk that
// holds kHeld pieces waits for its turn before it passes on another.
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
    if (head_ == k) return handon(buf, n);
    slot.pieces.push_back(Piece{std::move(buf), n});
    Buffer spare;
    if (!spares_.empty()) {
      spare.swap(spares_.back());
      spares_.pop_back();
    }
    buf.swap(spare);
    return true;
  }
  // Ends chunk k. When its turn has come, the turn goes on to the chunks
  // after it, with the pieces they hold.
  void finish(size_t k) {
    std::unique_lock<std::mutex> lock(mutex_);
    slots_[k % kAhead].done = true;
    while (!failed_) {
      Slot& slot = slots_[head_ % kAhead];
      for (Piece& piece : slot.pieces) {
        if (!handon(piece.buf, piece.size)) break;
        if (piece.buf.capacity()) spares_.push_back(std::move(piece.buf));
      }
      slot.pieces.clear();
      if (!slot.done) break;
      slot.done = false;
      ++head_;
      turn_.notify_all();
    }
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

  // Hands a piece to the output, which gives back a buffer in its place.
  bool handon(Buffer& buf, size_t n) {
    out_.hand(buf, n);
    if (out_.failed()) {
      failed_ = true;
      turn_.notify_all();
    }
    return !failed_;
  }

  OutFile& out_;
  std::mutex mutex_;
  std::condition_variable turn_;
  size_t head_ = 0;  // the chunk whose turn it is
  Slot slots_[kAhead];
  std::vector<Buffer> spares_;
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

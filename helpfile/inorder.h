// How the programs use a second processor. Work in numbered chunks on two
// threads, its output in chunk order (a conversion, `ipfdoc text`, a
// search over many books); or one job beside another (a book's word index
// made while its pages are written). Each thread takes the next chunk and
// leaves its output here in pieces; the pieces of the chunk whose turn it
// is are written by whichever thread finds them, one thread at a time,
// outside the lock, while the other goes on. What is held stays small: a
// chunk starts only when it is fewer than kAhead chunks ahead of the turn,
// and a chunk that holds kHeld pieces waits for its turn before it leaves
// another.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "helpfile/threads.h"

namespace ipf {

template <typename Piece>
class InOrder {
 public:
  // write(k, piece) writes a piece of chunk k, the pieces of each chunk
  // in the order passed; false when the output has failed.
  explicit InOrder(std::function<bool(size_t chunk, Piece& piece)> write) : write_(std::move(write)) {}

  // The next chunk no thread has taken yet.
  size_t take() { return next_++; }
  // Waits until chunk k may start. False once the output has failed.
  bool begin(size_t k) {
    std::unique_lock<std::mutex> lock(mutex_);
    turn_.wait(lock, [&] { return k < head_ + kAhead || failed_; });
    return !failed_;
  }
  // Takes `piece` as chunk k's next piece and leaves a spare one, written
  // already, in its place. False once the output has failed.
  bool pass(size_t k, Piece& piece) {
    std::unique_lock<std::mutex> lock(mutex_);
    Slot& slot = slots_[k % kAhead];
    turn_.wait(lock, [&] { return head_ == k || slot.pieces.size() < kHeld || failed_; });
    if (failed_) return false;
    slot.pieces.push_back(std::move(piece));
    piece = Piece();
    if (!spares_.empty()) {
      piece = std::move(spares_.back());
      spares_.pop_back();
    }
    emit(lock);
    return !failed_;
  }
  // Ends chunk k.
  void finish(size_t k) {
    std::unique_lock<std::mutex> lock(mutex_);
    slots_[k % kAhead].done = true;
    emit(lock);
  }
  // A chunk could not be done (out of memory): no chunk waits for it, and
  // none writes any more.
  void abandon() {
    std::unique_lock<std::mutex> lock(mutex_);
    failed_ = true;
    abandoned_ = true;
    turn_.notify_all();
  }
  bool failed() const { return failed_; }
  bool abandoned() const { return abandoned_; }

 private:
  static constexpr size_t kAhead = 3;
  static constexpr size_t kHeld = 4;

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
      const size_t k = head_;
      lock.unlock();
      bool ok = true;
      try {
        for (Piece& piece : now) ok = ok && write_(k, piece);
      } catch (...) {
        // No chunk writes any more; the caller hears of it.
        lock.lock();
        emitting_ = false;
        failed_ = true;
        turn_.notify_all();
        throw;
      }
      lock.lock();
      for (Piece& piece : now) spares_.push_back(std::move(piece));
      now.clear();
      if (!ok) failed_ = true;
      turn_.notify_all();
    }
    emitting_ = false;
  }

  std::function<bool(size_t, Piece&)> write_;
  std::mutex mutex_;
  std::condition_variable turn_;
  std::atomic<size_t> next_{0};
  size_t head_ = 0;  // the chunk whose turn it is
  Slot slots_[kAhead];
  std::vector<Piece> spares_;
  bool emitting_ = false;  // a thread is writing pieces
  std::atomic<bool> failed_{false};
  bool abandoned_ = false;
};

// Runs `work` on this thread and, with `threads` above 1, at once on a
// second one that `start` starts; returns when both are done. When no
// thread can be started this one does all the work.
inline void ontwothreads(unsigned threads, const std::function<void()>& work,
                         const ThreadStarter& start = startthread) {
  std::thread helper;
  if (threads > 1) {
    try {
      helper = start(work);
    } catch (const std::exception&) {
      // No thread to be had.
    }
  }
  try {
    work();
  } catch (...) {
    if (helper.joinable()) helper.join();
    throw;
  }
  if (helper.joinable()) helper.join();
}

// Runs `side` on a second thread that `start` starts while `main` runs on
// this one, or both here, one after the other, when no thread can be
// started; returns when both are done. What `side` throws is thrown here
// once `main` is done.
inline void alongside(const std::function<void()>& side, const std::function<void()>& main,
                      const ThreadStarter& start = startthread) {
  std::exception_ptr failure;
  auto guarded = [&] {
    try {
      side();
    } catch (...) {
      failure = std::current_exception();
    }
  };
  std::thread helper;
  try {
    helper = start(guarded);
  } catch (const std::exception&) {
    guarded();
  }
  try {
    main();
  } catch (...) {
    if (helper.joinable()) helper.join();
    throw;
  }
  if (helper.joinable()) helper.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace ipf

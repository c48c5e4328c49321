/*
 * Queues the buffers of an output file and writes them in whole blocks where it can. post() passes
 * each one to loop() on the writer thread, or writes it at once when there is no such thread. Both
 * ways go through writeheld(), which leaves an incomplete block in held_, and release(), which
 * moves emptied buffers to done_ for a later post() to return. The mutex guards the queue, while
 * held_ belongs to the writer thread until the queue is empty.
 */
#include "helpfile/writer.h"

#include <algorithm>
#include <exception>

#include "os/os.h"

namespace ipf {

// With 100000 bytes in the file, 200000 more give 162144, which end at 262144; only 100000 more
// give 0.
size_t Writer::blockbytes(uint64_t offset, size_t have) {
  const size_t want = kBlock - size_t(offset % kBlock);
  return have < want ? 0 : want + (have - want) / kBlock * kBlock;
}

bool Writer::post(std::FILE* file, Buffer& buf, size_t n) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!thread_.joinable() && !onthespot_) {
    quit_ = false;
    onthespot_ = os::processors() < 2;
    if (!onthespot_) {
      try {
        thread_ = start_([this] { loop(); });
      } catch (const std::exception&) {
        onthespot_ = true;
      }
    }
  }
  if (onthespot_) {
    file_ = file;
    held_.push_back(Held{std::move(buf), 0, n});
    if (!writeheld(false)) failed_ = true;
    release();
  } else {
    changed_.wait(lock, [this] { return queue_.size() < kQueued; });
    queue_.push_back(Job{file, std::move(buf), n});
  }
  Buffer back;
  if (!done_.empty()) {
    back.swap(done_.back());
    done_.pop_back();
  }
  buf.swap(back);
  changed_.notify_all();
  return !failed_;
}

bool Writer::drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return queue_.empty(); });
  if (!writeheld(true)) failed_ = true;
  release();
  bool ok = !failed_;
  failed_ = false;
  return ok;
}

void Writer::direct() {
  join();
  // held_ and offset_ stay as they were, so the next post() carries on in the middle of the same
  // block.
  onthespot_ = true;
}

void Writer::stop() {
  join();
  {
    std::unique_lock<std::mutex> lock(mutex_);
    writeheld(true);
    release();
  }
  onthespot_ = false;
  offset_ = 0;
  done_.clear();
}

void Writer::join() {
  if (!thread_.joinable()) return;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return queue_.empty(); });
    quit_ = true;
    changed_.notify_all();
  }
  thread_.join();
}

void Writer::loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return !queue_.empty() || quit_; });
    if (queue_.empty()) return;
    // The job stays in the queue during the write, so an empty queue tells drain() and join() that
    // held_ is free to touch.
    Job& job = queue_.front();
    file_ = job.file;
    held_.push_back(Held{std::move(job.buf), 0, job.size});
    lock.unlock();
    bool ok = writeheld(false);
    lock.lock();
    if (!ok) failed_ = true;
    release();
    queue_.pop_front();
    changed_.notify_all();
  }
}

bool Writer::writeheld(bool all) {
  size_t have = 0;
  for (const Held& h : held_) have += h.size;
  const size_t n = all || held_.size() > kHeld ? have : blockbytes(offset_, have);
  if (n == 0) return true;
  // Each call leaves at most kHeld buffers with bytes, and one more is added before the next.
  os::Piece pieces[kHeld + 1];
  int count = 0;
  size_t left = n;
  for (Held& h : held_) {
    size_t k = std::min(h.size, left);
    pieces[count++] = os::Piece{h.buf.data() + h.from, k};
    h.from += k;
    h.size -= k;
    left -= k;
    if (left == 0) break;
  }
  offset_ += n;
  return os::writepieces(os::fileof(file_), pieces, count);
}

void Writer::release() {
  auto written = std::find_if(held_.begin(), held_.end(), [](const Held& h) { return h.size > 0; });
  for (auto h = held_.begin(); h != written; ++h) done_.push_back(std::move(h->buf));
  held_.erase(held_.begin(), written);
}

}  // namespace ipf

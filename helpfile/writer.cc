#include "helpfile/writer.h"

#include <exception>

namespace ipf {

bool Writer::post(std::FILE* file, Buffer& buf, size_t n) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
  if (!thread_.joinable()) {
    quit_ = false;
    try {
      thread_ = start_([this] { loop(); });
    } catch (const std::exception&) {
      // No thread to be had: the buffer is written here and now.
      if (std::fwrite(buf.data(), 1, n, file) != n) failed_ = true;
      return !failed_;
    }
  }
  file_ = file;
  inflight_.swap(buf);
  size_ = n;
  busy_ = true;
  changed_.notify_all();
  return !failed_;
}

bool Writer::drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
  bool ok = !failed_;
  failed_ = false;
  return ok;
}

void Writer::stop() {
  if (!thread_.joinable()) return;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    quit_ = true;
    changed_.notify_all();
  }
  thread_.join();
}

void Writer::loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return busy_ || quit_; });
    if (!busy_) return;
    lock.unlock();
    bool ok = std::fwrite(inflight_.data(), 1, size_, file_) == size_;
    lock.lock();
    if (!ok) failed_ = true;
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace ipf

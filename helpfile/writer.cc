#include "helpfile/writer.h"

#include <exception>

namespace ipf {

bool Writer::post(std::FILE* file, Buffer& buf, size_t n) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!thread_.joinable() && !onthespot_) {
    quit_ = false;
    onthespot_ = processors() < 2;
    if (!onthespot_) {
      try {
        thread_ = start_([this] { loop(); });
      } catch (const std::exception&) {
        onthespot_ = true;
      }
    }
  }
  if (onthespot_) {
    if (std::fwrite(buf.data(), 1, n, file) != n) failed_ = true;
    return !failed_;
  }
  changed_.wait(lock, [this] { return queue_.size() < kQueued; });
  queue_.push_back(Job{file, std::move(buf), n});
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
  bool ok = !failed_;
  failed_ = false;
  return ok;
}

void Writer::direct() {
  stop();
  onthespot_ = true;
}

void Writer::stop() {
  onthespot_ = false;
  if (!thread_.joinable()) return;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return queue_.empty(); });
    quit_ = true;
    changed_.notify_all();
  }
  thread_.join();
  done_.clear();
}

void Writer::loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return !queue_.empty() || quit_; });
    if (queue_.empty()) return;
    Job& job = queue_.front();
    lock.unlock();
    bool ok = std::fwrite(job.buf.data(), 1, job.size, job.file) == job.size;
    lock.lock();
    if (!ok) failed_ = true;
    done_.push_back(std::move(job.buf));
    queue_.pop_front();
    changed_.notify_all();
  }
}

}  // namespace ipf

/*
 * Cuts sub-windows and serves runs that cross a window's end, from shared zeros or a tail copied
 * once.
 */
#include "helpfile/bytes.h"

#include <algorithm>

namespace ipf {

namespace {
const uint8_t kZeros[Bytes::kRun] = {};
}

Bytes::Bytes(const uint8_t* data, uint64_t avail, uint64_t size)
    : data_(data), avail_(std::min(avail, size)), size_(size), tail_(std::make_shared<Tail>()) {}

Bytes Bytes::sub(uint64_t start, uint64_t len) const {
  uint64_t avail = start < avail_ ? std::min(len, avail_ - start) : 0;
  return Bytes(avail ? data_ + start : nullptr, avail, len);
}

const uint8_t* Bytes::tail(uint64_t k) const {
  if (k >= avail_) return kZeros;
  uint64_t from = avail_ > kRun ? avail_ - kRun : 0;
  std::call_once(tail_->made, [&] {
    tail_->bytes.assign(size_t(avail_ - from) + kRun, 0);  // at most 2 kRun
    std::copy(data_ + from, data_ + avail_, tail_->bytes.begin());
  });
  // Never before the copy: a run of at most kRun bytes that crosses avail_ starts at or after
  // from.
  return tail_->bytes.data() + (k - from);
}

}  // namespace ipf

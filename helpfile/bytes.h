// A read-only window on help-file bytes. Every read of file data goes
// through here: a position outside the window reads as 0, exactly as a
// zero-filled buffer would after a short read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace ipf {

class Bytes {
 public:
  // The longest run that run() hands out: a section record of 8 head bytes,
  // 65535 text bytes and a local word list of 255 entries.
  static constexpr size_t kRun = 8 + 65535 + 2 * 255;

  Bytes() = default;
  // A window of `size` bytes, of which the first `avail` are at `data`.
  Bytes(const uint8_t* data, uint64_t avail, uint64_t size);

  uint64_t size() const { return size_; }
  uint64_t avail() const { return avail_; }  // bytes that are really there
  uint8_t at(uint64_t k) const { return k < avail_ ? data_[k] : 0; }
  uint16_t le16(uint64_t k) const { return uint16_t(at(k) | at(k + 1) << 8); }
  uint32_t le32(uint64_t k) const {
    if (k < avail_ && avail_ - k >= 4) {
      uint32_t v;
      std::memcpy(&v, data_ + k, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
      v = __builtin_bswap32(v);
#endif
      return v;
    }
    return uint32_t(le16(k)) | uint32_t(le16(k + 2)) << 16;
  }

  // Contiguous bytes k to k + len - 1 (len <= kRun), zero beyond the window.
  const uint8_t* run(uint64_t k, size_t len) const {
    if (k <= avail_ && len <= avail_ - k) return data_ + k;
    return tail(k);
  }

  // The part of this window from `start` on, at most `len` bytes long.
  Bytes sub(uint64_t start, uint64_t len) const;

 private:
  const uint8_t* tail(uint64_t k) const;

  // The last kRun bytes of the window followed by kRun zeros, made once, by
  // the first run() that crosses the end, on whichever thread; copies of
  // the window share it.
  struct Tail {
    std::once_flag made;
    std::vector<uint8_t> bytes;
  };

  const uint8_t* data_ = nullptr;
  uint64_t avail_ = 0;
  uint64_t size_ = 0;
  std::shared_ptr<Tail> tail_;
};

}  // namespace ipf

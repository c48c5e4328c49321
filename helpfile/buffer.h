// Memory for the large, long-lived buffers of a run: the output buffers
// and the book's tables.
//
// Two speed tricks, both here. Growing such a buffer leaves its new bytes
// uninitialised instead of zeroing them: they are written before they are
// read, and zeroing a whole output buffer costs as much as filling it.
// And a large one is mapped with its pages present (MAP_POPULATE): a page
// first touched costs a fault of its own, which on a virtual machine takes
// about 13 microseconds against about 1 when the mapping brings the pages
// in at once, and the buffers of a conversion are 1,500 pages and more.
// Under AddressSanitizer every buffer comes from the ordinary allocator,
// so that the sanitizer sees every byte of it.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace ipf {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define IPF_PREFAULT 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define IPF_PREFAULT 0
#endif
#endif
#ifndef IPF_PREFAULT
#define IPF_PREFAULT 1
#endif

template <typename T>
struct Uninitialised {
  using value_type = T;
  // Buffers of at least this many bytes are mapped with their pages.
  static constexpr size_t kMapped = size_t(64) << 10;

  Uninitialised() = default;
  template <typename U>
  Uninitialised(const Uninitialised<U>&) {}

  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
#if IPF_PREFAULT
    if (n * sizeof(T) >= kMapped) {
      void* p = mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE,
                     -1, 0);
      if (p == MAP_FAILED) throw std::bad_alloc();
      return static_cast<T*>(p);
    }
#endif
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, size_t n) {
#if IPF_PREFAULT
    if (n * sizeof(T) >= kMapped) {
      munmap(p, n * sizeof(T));
      return;
    }
#endif
    std::allocator<T>().deallocate(p, n);
  }
  template <typename U>
  void construct(U* p) {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <typename U>
  bool operator==(const Uninitialised<U>&) const {
    return true;
  }
  template <typename U>
  bool operator!=(const Uninitialised<U>&) const {
    return false;
  }
};

// A large table or buffer of a run.
template <typename T>
using Table = std::vector<T, Uninitialised<T>>;

// An output buffer: bytes converted, waiting to be written.
using Buffer = Table<char>;

}  // namespace ipf

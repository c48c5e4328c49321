// Memory for the large buffers and tables of a run: the output buffers,
// the book's tables, a book read whole.
//
// Two speed tricks, both here. Growing such a buffer leaves its new bytes
// uninitialised instead of zeroing them: they are written before they are
// read, and zeroing a whole output buffer costs as much as filling it.
// And a large one is mapped with its pages present (MAP_POPULATE): a page
// first touched costs a fault of its own, which on a virtual machine takes
// about 13 microseconds against about 1 when the mapping brings the pages
// in at once, and the buffers and tables of a conversion of a big book are
// 1,500 pages and more. A run over many books turns the mapping off
// (ManyBooks): there each book's blocks are freed for the next one, which
// the heap hands on with their pages already present, while mapping and
// unmapping per book costs more than it saves.
//
// Each block says in a tag before it how it was made, so the switch may
// be turned at any time. Under the sanitizers every block comes from the
// ordinary allocator, so that they see every byte of it; so it does where
// the system gives no memory with its pages present.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "os/os.h"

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

inline std::atomic<bool>& mappingblocks() {
  static std::atomic<bool> on{true};
  return on;
}

// For as long as it lives, a run over many books: large blocks come from
// the heap, and the heap keeps what is freed for the next book instead of
// handing it back to the system, so that each book does not fault in
// fresh pages. The settings before it come back after it.
class ManyBooks {
 public:
  ManyBooks();
  ~ManyBooks();
  ManyBooks(const ManyBooks&) = delete;
  ManyBooks& operator=(const ManyBooks&) = delete;

 private:
  bool mapped_;
};

template <typename T>
struct Uninitialised {
  using value_type = T;
  // Blocks of at least this many bytes are mapped with their pages.
  static constexpr size_t kMapped = size_t(64) << 10;
  // The tag before each block: 1 when it was mapped. It keeps the block's
  // alignment.
  static constexpr size_t kTag = alignof(std::max_align_t);

  Uninitialised() = default;
  template <typename U>
  Uninitialised(const Uninitialised<U>&) {}

  T* allocate(size_t n) {
    if (n > (SIZE_MAX - kTag) / sizeof(T)) throw std::bad_alloc();
    const size_t bytes = n * sizeof(T) + kTag;
    void* block = nullptr;
    uintptr_t mapped = 0;
    if (IPF_PREFAULT && bytes >= kMapped && mappingblocks() && (block = os::prefaulted(bytes)))
      mapped = 1;
    else
      block = ::operator new(bytes);
    *static_cast<uintptr_t*>(block) = mapped;
    return reinterpret_cast<T*>(static_cast<char*>(block) + kTag);
  }
  void deallocate(T* p, size_t n) {
    void* block = reinterpret_cast<char*>(p) - kTag;
    if (*static_cast<uintptr_t*>(block))
      os::releaseprefaulted(block, n * sizeof(T) + kTag);
    else
      ::operator delete(block);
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

// Byte buffers that are written before they are read: growing one leaves
// its new bytes uninitialised instead of zeroing them, which for a whole
// book or an output buffer would cost as much as the bytes' real writing.
#pragma once

#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace ipf {

template <typename T>
struct Uninitialised : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = Uninitialised<U>;
  };
  Uninitialised() = default;
  template <typename U>
  Uninitialised(const Uninitialised<U>&) {}
  template <typename U>
  void construct(U* p) {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// An output buffer: bytes converted, waiting to be written.
using Buffer = std::vector<char, Uninitialised<char>>;

}  // namespace ipf

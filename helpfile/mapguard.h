// Keeps a mapped input readable when its file shrinks under the program.
//
// Reading a page of a mapping that the file no longer backs raises SIGBUS.
// While a mapping is watched, the handler puts a page of zeros in the
// place of such a page and notes that the file changed; the read then goes
// on and sees zeros, exactly as it would past the end of a shorter file.
// The run asks changed() before it reports success.
#pragma once

#include <cstddef>

namespace ipf {

class MapGuard {
 public:
  // Watches `size` bytes mapped at `start`. A few mappings can be watched
  // at once; when no slot is free the mapping is not watched and watching()
  // says so.
  MapGuard(const void* start, size_t size);
  ~MapGuard();
  MapGuard(const MapGuard&) = delete;
  MapGuard& operator=(const MapGuard&) = delete;

  bool watching() const { return slot_ >= 0; }
  // True once a page of the mapping had to be replaced.
  bool changed() const;

 private:
  int slot_ = -1;
};

}  // namespace ipf

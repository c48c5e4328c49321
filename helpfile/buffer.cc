#include "helpfile/buffer.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace ipf {

namespace {
#ifdef __GLIBC__
// glibc's own starting values: blocks from 128 KiB up are mapped, and the
// heap gives back a free top of 128 KiB and more.
constexpr int kMmapThreshold = 128 << 10;
constexpr int kTrimThreshold = 128 << 10;
#endif
}  // namespace

ManyBooks::ManyBooks() : mapped_(mappingblocks()) {
  mappingblocks() = false;
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

ManyBooks::~ManyBooks() {
  mappingblocks() = mapped_;
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
  mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
#endif
}

}  // namespace ipf

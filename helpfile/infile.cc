#include "helpfile/infile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "helpfile/book.h"

namespace ipf {

namespace {
// The largest file that Hold::Read reads whole; a larger one is mapped.
constexpr uint64_t kReadWhole = uint64_t(64) << 20;
}  // namespace

bool InFile::open(const std::string& path, Accept accept, Hold hold) {
  close();
  changed_ = false;
  int flags = O_RDONLY | O_CLOEXEC | (accept == Accept::Regular ? O_NONBLOCK : 0);
  int fd = ::open(path.c_str(), flags);
  if (fd < 0) return false;
  struct stat info;
  bool ok = fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
  bool regular = ok && S_ISREG(info.st_mode);
  try {
    if (regular && hold == Hold::Read && uint64_t(info.st_size) <= kReadWhole)
      ok = readwhole(fd, uint64_t(info.st_size));
    else if (regular)
      ok = openregular(fd, uint64_t(info.st_size));
    else
      ok = ok && accept == Accept::Any && openstream(fd);
  } catch (const std::bad_alloc&) {
    ok = false;  // a book too large to hold
  }
  ::close(fd);
  if (!ok) close();
  open_ = ok;
  return ok;
}

bool InFile::openregular(int fd, uint64_t size) {
  if (size > 0 && size <= SIZE_MAX) {
    void* map = mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (map != MAP_FAILED) {
      map_ = map;
      mapsize_ = size_t(size);
      guard_ = std::make_unique<MapGuard>(map, mapsize_);
      if (guard_->watching()) {
        bytes_ = Bytes(static_cast<const uint8_t*>(map), mapsize_, mapsize_);
        return true;
      }
      // Unwatched, a shrinking file would end the process: read it instead.
      close();
    }
  }
  return readwhole(fd, size);
}

bool InFile::readwhole(int fd, uint64_t size) {
  if (size <= SIZE_MAX) data_.reserve(size_t(size));
  if (!readinto(fd, size)) return false;
  bytes_ = Bytes(data_.data(), data_.size(), data_.size());
  return true;
}

// Reads as far as the bytes read so far let a help file reach; each round
// may make the reach longer (the section table gives where the records
// lie), and a round that adds nothing ends the reading.
bool InFile::openstream(int fd) {
  uint64_t upto = 8;
  for (;;) {
    if (!readinto(fd, upto)) return false;
    Bytes got(data_.data(), data_.size(), data_.size());
    uint64_t reach = filereach(got);
    if (data_.size() < upto || reach <= upto) break;
    upto = reach;
  }
  bytes_ = Bytes(data_.data(), data_.size(), data_.size());
  return true;
}

// Reads until data_ holds `upto` bytes or the file ends. The buffer grows
// with what arrives, not with what a header claims.
bool InFile::readinto(int fd, uint64_t upto) {
  size_t used = data_.size();
  while (used < upto) {
    size_t want = size_t(std::min<uint64_t>(upto - used, std::max<size_t>(used, 1 << 16)));
    data_.resize(used + want);
    ssize_t got = ::read(fd, data_.data() + used, want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      data_.resize(used);
      return false;
    }
    if (got == 0) break;
    used += size_t(got);
    data_.resize(used);
  }
  data_.resize(used);
  return true;
}

void InFile::assign(const uint8_t* data, size_t n) {
  close();
  changed_ = false;
  data_.assign(data, data + n);
  bytes_ = Bytes(data_.data(), n, n);
  open_ = true;
}

void InFile::close() {
  changed_ = changed();
  guard_.reset();
  if (map_) munmap(map_, mapsize_);
  map_ = nullptr;
  data_.clear();
  data_.shrink_to_fit();
  bytes_ = Bytes();
  open_ = false;
}

}  // namespace ipf

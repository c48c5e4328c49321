#include "helpfile/infile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "helpfile/book.h"

namespace ipf {

namespace {
// The largest file that Hold::Text reads; a larger one is mapped.
constexpr uint64_t kReadWhole = uint64_t(64) << 20;
// Hold::Text reads a file up to this size whole, in one call.
constexpr uint64_t kReadSmall = uint64_t(64) << 10;

// Reads n bytes at `at`; false when the file gives fewer.
bool readat(int fd, uint8_t* to, uint64_t at, uint64_t n) {
  while (n > 0) {
    ssize_t got = ::pread(fd, to, size_t(n), off_t(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    to += got;
    at += uint64_t(got);
    n -= uint64_t(got);
  }
  return true;
}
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
    if (regular && hold == Hold::Text && uint64_t(info.st_size) <= kReadWhole)
      ok = readtext(fd, uint64_t(info.st_size));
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

// The header names the tables and blocks, and the section records lie
// among them: the run from the first to the end of the last is read, with
// the header and the extended header (the compiler puts it at the end of
// the file). When the bytes read then name a run outside what was read (a
// damaged book, or a layout other than the compiler's), the whole file is
// read after all, as it is when a read comes short.
bool InFile::readtext(int fd, uint64_t size) {
  auto whole = [&] {
    data_.clear();
    return readwhole(fd, size);
  };
  if (size <= kReadSmall) return whole();
  data_.resize(size_t(size));
  uint8_t* const data = data_.data();
  const Bytes file(data, size_t(size), size_t(size));
  std::vector<Span> read = {{0, std::min<uint64_t>(size, 0x100)}};
  if (!readat(fd, data, 0, read[0].size)) return whole();
  std::vector<Span> wanted = textspans(Bytes(data, size_t(size), size_t(read[0].size)));
  uint64_t from = size, to = 0;  // the tables and blocks: wanted[1] to [4]
  for (size_t k = 1; k < 5; ++k) {
    if (wanted[k].size == 0 || wanted[k].at >= size) continue;
    from = std::min(from, wanted[k].at);
    to = std::max(to, std::min(size, wanted[k].at + wanted[k].size));
  }
  if (from < to) read.push_back({from, to - from});
  const Header h = readheader(file);
  if (h.extstart && h.extstart < size)
    read.push_back({h.extstart, std::min<uint64_t>(16, size - h.extstart)});
  // What is not read reads as zeros.
  uint64_t done = 0;
  std::sort(read.begin(), read.end(), [](const Span& a, const Span& b) { return a.at < b.at; });
  for (const Span& r : read) {
    if (r.at > done) std::memset(data + done, 0, size_t(r.at - done));
    if (r.at + r.size > done) {
      const uint64_t at = std::max(r.at, done);
      if (!readat(fd, data + at, at, r.at + r.size - at)) return whole();
      done = r.at + r.size;
    }
  }
  if (done < size) std::memset(data + done, 0, size_t(size - done));
  auto within = [&](const Span& s) {
    const uint64_t end = std::min(size, s.at + s.size);
    if (s.at >= end) return true;
    for (const Span& r : read)
      if (s.at >= r.at && end <= r.at + r.size) return true;
    return false;
  };
  for (const Span& s : textspans(file))
    if (!within(s)) return whole();
  bytes_ = file;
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

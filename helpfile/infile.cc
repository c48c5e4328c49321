#include "helpfile/infile.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ipf {

bool InFile::open(const std::string& path) {
  close();
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    void* map = mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (map != MAP_FAILED) {
      ::close(fd);
      map_ = map;
      mapsize_ = size_t(info.st_size);
      bytes_ = Bytes(static_cast<const uint8_t*>(map), mapsize_, mapsize_);
      open_ = true;
      return true;
    }
  }
  std::FILE* f = fdopen(fd, "rb");
  if (!f) {
    ::close(fd);
    return false;
  }
  struct stat st;
  size_t want = 1 << 16;
  if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode)) want = size_t(st.st_size) + 1;
  size_t used = 0;
  for (;;) {
    data_.resize(used + want);
    size_t got = std::fread(data_.data() + used, 1, want, f);
    used += got;
    if (got < want) break;
    want = used;
  }
  std::fclose(f);
  data_.resize(used);
  bytes_ = Bytes(data_.data(), used, used);
  open_ = true;
  return true;
}

void InFile::assign(const uint8_t* data, size_t n) {
  close();
  data_.assign(data, data + n);
  bytes_ = Bytes(data_.data(), n, n);
  open_ = true;
}

void InFile::close() {
  if (map_) munmap(map_, mapsize_);
  map_ = nullptr;
  data_.clear();
  data_.shrink_to_fit();
  bytes_ = Bytes();
  open_ = false;
}

}  // namespace ipf

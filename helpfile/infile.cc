#include "helpfile/infile.h"

#include <cstdio>
#include <sys/stat.h>

namespace ipf {

bool InFile::open(const std::string& path) {
  close();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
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
  data_.clear();
  data_.shrink_to_fit();
  bytes_ = Bytes();
  open_ = false;
}

}  // namespace ipf

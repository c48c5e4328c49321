#include "helpfile/infile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "helpfile/book.h"
#include "os/os.h"

namespace ipf {

namespace {
// The largest file that Hold::Text reads; a larger one is mapped.
constexpr uint64_t kReadWhole = uint64_t(64) << 20;
// Hold::Text reads in chunks of this size, at multiples of it.
constexpr uint64_t kChunk = uint64_t(64) << 10;

TextBuffer& threadtextbuffer() {
  thread_local TextBuffer buffer;
  return buffer;
}
}  // namespace

TextBuffer::~TextBuffer() { std::free(bytes); }

bool TextBuffer::fit(size_t n) {
  if (n <= size) return true;
  std::free(bytes);
  size = 0;
  bytes = static_cast<uint8_t*>(std::calloc(n, 1));
  if (!bytes) return false;
  size = n;
  return true;
}

InFile::~InFile() { close(); }

bool InFile::open(const std::string& path, Accept accept, Hold hold) {
  close();
  changed_ = false;
  int fd = os::openread(path, accept != Accept::Regular);
  if (fd < 0) return false;
  os::Info info;
  bool ok = os::fstat(fd, info) && info.kind != os::Kind::Folder;
  bool regular = ok && info.kind == os::Kind::Regular;
  try {
    if (regular && hold == Hold::Text && info.size <= kReadWhole)
      ok = opentext(fd, info.size);
    else if (regular)
      ok = openregular(fd, info.size);
    else
      ok = ok && accept == Accept::Any && openstream(fd);
  } catch (const std::bad_alloc&) {
    ok = false;  // a book too large to hold
  }
  if (fd != fd_) os::close(fd);
  if (!ok) close();
  open_ = ok;
  return ok;
}

bool InFile::openregular(int fd, uint64_t size) {
  if (size > 0 && size <= SIZE_MAX && map_.open(fd, size_t(size))) {
    bytes_ = Bytes(map_.data(), size_t(size), size_t(size));
    return true;
  }
  return readwhole(fd, size);
}

bool InFile::readwhole(int fd, uint64_t size) {
  if (size <= SIZE_MAX) data_.reserve(size_t(size));
  if (!readinto(fd, size)) return false;
  bytes_ = Bytes(data_.data(), data_.size(), data_.size());
  return true;
}

// The header first, then the tables and blocks it names, then the
// extended header's tables: each round reads what the bytes read so far
// name, until a round finds nothing new.
bool InFile::opentext(int fd, uint64_t size) {
  TextBuffer& spare = threadtextbuffer();
  if (spare.taken) {
    owntext_ = std::make_unique<TextBuffer>();
    text_ = owntext_.get();
  } else {
    text_ = &spare;
  }
  text_->taken = true;
  if (!text_->fit(size_t(size))) return false;
  fd_ = fd;
  chunks_.assign(size_t((size + kChunk - 1) / kChunk), false);
  bytes_ = Bytes(text_->bytes, size_t(size), size_t(size));
  need(0, 0x9B);  // the header, before anything reads it
  for (bool more = true; more;) {
    more = false;
    for (const Span& s : textspans(bytes_)) more = need(s.at, s.size) || more;
  }
  return true;
}

bool InFile::need(uint64_t at, uint64_t n) const {
  const uint64_t size = bytes_.size();
  if (fd_ < 0 || n == 0 || at >= size) return false;
  // Bytes::run() copies the window's last kRun bytes the first time a run
  // crosses its end: a need that crosses it reads them all first.
  if (n > size - at) {
    at = std::min(at, size - std::min<uint64_t>(size, Bytes::kRun));
    n = size - at;
  }
  const uint64_t first = at / kChunk, end = std::min<uint64_t>(chunks_.size(), (at + n - 1) / kChunk + 1);
  bool read = false;
  for (uint64_t c = first; c < end;) {
    if (chunks_[size_t(c)]) {
      ++c;
      continue;
    }
    uint64_t last = c;
    for (; last < end && !chunks_[size_t(last)]; ++last) chunks_[size_t(last)] = true;
    const uint64_t from = c * kChunk, to = std::min<uint64_t>(size, last * kChunk);
    // A file that shrinks reads as zeros past its new end.
    if (!os::readat(fd_, text_->bytes + from, size_t(to - from), from)) changed_ = true;
    read = true;
    c = last;
  }
  return read;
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
    long got = os::readsome(fd, data_.data() + used, want);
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
  if (text_) {
    // Back to zeros for the next book.
    for (size_t c = 0; c < chunks_.size(); ++c)
      if (chunks_[c])
        std::memset(text_->bytes + c * kChunk, 0,
                    size_t(std::min<uint64_t>(kChunk, text_->size - c * kChunk)));
    text_->taken = false;
    text_ = nullptr;
    owntext_.reset();
    chunks_.clear();
  }
  if (fd_ >= 0) os::close(fd_);
  fd_ = -1;
  map_.close();
  data_.clear();
  data_.shrink_to_fit();
  bytes_ = Bytes();
  open_ = false;
}

}  // namespace ipf

#include "helpfile/outfile.h"

#include <algorithm>
#include <cstring>

#include "os/os.h"

namespace ipf {

namespace {
constexpr size_t kFileBuffer = 1 << 18;
constexpr size_t kDiscardBuffer = 1 << 12;
// A relay's pieces: a chunk of a big book's conversion comes in two or
// three of them, and the buffers that go round stay few.
constexpr size_t kRelayBuffer = 1 << 18;
}  // namespace

OutFile::OutFile(ThreadStarter start) : writer_(std::move(start)) {}

OutFile::~OutFile() { close(); }

bool OutFile::open(const std::string& path) {
  close();
  failed_ = false;
  written_ = 0;
  file_ = os::createstream(path);
  os::Info info;
  regular_ = file_ && os::fstat(os::fileof(file_), info) && info.kind == os::Kind::Regular;
  if (file_) std::setvbuf(file_, nullptr, _IONBF, 0);
  // The buffer is made when the first bytes come: a conversion in chunks
  // hands its own buffers on and never needs it.
  bufsize_ = kFileBuffer;
  return file_ != nullptr;
}

void OutFile::discard(uint64_t cap) {
  close();
  failed_ = false;
  written_ = 0;
  discarding_ = true;
  cap_ = cap;
  buf_.resize(bufsize_ = kDiscardBuffer);
}

void OutFile::relay(Relay to) {
  close();
  failed_ = false;
  written_ = 0;
  relay_ = std::move(to);
  buf_.resize(bufsize_ = kRelayBuffer);
}

void OutFile::write(const char* s, size_t n) {
  while (n) {
    const char* lf = static_cast<const char*>(std::memchr(s, '\n', n));
    size_t k = lf ? size_t(lf - s) : n;
    raw(s, k);
    if (!lf) return;
    newline();
    s += k + 1;
    n -= k + 1;
  }
}

void OutFile::blanks(size_t n) {
  static const char kBlanks[64] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                   ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                   ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                   ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                   ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  for (size_t k; n; n -= k) {
    k = std::min(n, sizeof kBlanks);
    raw(kBlanks, k);
  }
}

void OutFile::raw(const char* s, size_t n) {
  if (!isopen()) {
    failed_ = true;
    return;
  }
  if (n > buf_.size() - used_) flush();
  for (size_t k; n > (k = buf_.size() - used_); s += k, n -= k) {
    std::memcpy(buf_.data() + used_, s, k);
    used_ += k;
    flush();
  }
  std::memcpy(buf_.data() + used_, s, n);
  used_ += n;
}

void OutFile::hand(Buffer& buf, size_t n) {
  if (!file_) return raw(buf.data(), n);
  send();
  if (failed_ || !n) return;
  written_ += n;
  if (!writer_.post(file_, buf, n)) failed_ = true;
}

void OutFile::flush() {
  send();
  buf_.resize(bufsize_);
}

void OutFile::send() {
  size_t n = used_;
  used_ = 0;
  written_ += n;
  if (failed_ || !n) return;
  if (discarding_) {
    failed_ = written_ > cap_;
  } else if (relay_) {
    failed_ = !relay_(buf_, n);
  } else if (!file_ || !writer_.post(file_, buf_, n)) {
    failed_ = true;
  }
}

void OutFile::direct() {
  send();
  if (!writer_.drain()) failed_ = true;
  writer_.direct();
}

void OutFile::overwritestart(const char* s, size_t n) {
  flush();
  if (!writer_.drain()) failed_ = true;
  if (failed_ || !file_) return;
  if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(s, 1, n, file_) != n) failed_ = true;
}

bool OutFile::close() {
  if (!isopen()) return !failed_;
  // The last bytes go without a buffer taking their place: closing, from
  // a destructor too, allocates nothing.
  send();
  if (!writer_.drain()) failed_ = true;
  writer_.stop();
  if (file_ && std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  discarding_ = false;
  relay_ = nullptr;
  return !failed_;
}

}  // namespace ipf

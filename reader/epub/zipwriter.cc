#include "reader/epub/zipwriter.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "os/os.h"

namespace ipfdoc {

namespace {

// What is held before it goes to the file.
constexpr size_t kHold = size_t(1) << 20;
// Deflate's output is handed to minizip in pieces of this size.
constexpr size_t kPiece = size_t(64) << 10;
// The zip format's limits without its zip64 records: entries, and the
// sizes and offsets of 32 bits.
constexpr uint32_t kMaxEntries = 0xFFFE;  // 0xFFFF in the count means zip64
constexpr uint64_t kMaxSize = 0xFFFFFFFF;
const char kTooBig[] = "too large for a zip archive (65,534 files and 4 GB at most)";

ZipWriter* writer(voidpf stream) { return static_cast<ZipWriter*>(stream); }

voidpf ZCALLBACK openfile(voidpf opaque, const void*, int) { return opaque; }
uLong ZCALLBACK readfile(voidpf, voidpf, void*, uLong) { return 0; }
uLong ZCALLBACK writefile(voidpf, voidpf stream, const void* buf, uLong size) {
  return uLong(writer(stream)->put(buf, size));
}
ZPOS64_T ZCALLBACK tellfile(voidpf, voidpf stream) { return writer(stream)->tell(); }
long ZCALLBACK seekfile(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  ZipWriter& w = *writer(stream);
  // minizip seeks from the start, and from where it is by nothing.
  const uint64_t to = origin == ZLIB_FILEFUNC_SEEK_CUR ? w.tell() + offset : offset;
  return origin == ZLIB_FILEFUNC_SEEK_END || !w.seek(to) ? -1 : 0;
}
int ZCALLBACK closefile(voidpf, voidpf) { return 0; }
int ZCALLBACK fileerror(voidpf, voidpf stream) { return writer(stream)->error().empty() ? 0 : 1; }

}  // namespace

ZipWriter::ZipWriter(int fd) : fd_(fd) {
  uint64_t start = 0;
  const bool placed = ipf::os::position(fd, start);
  if (!placed ||
      deflateInit2(&deflate_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    error_ = !placed ? std::strerror(errno) : "cannot start deflate";
    return;
  }
  heldfrom_ = at_ = start;
  zlib_filefunc64_def io = {openfile, readfile, writefile, tellfile, seekfile, closefile, fileerror, this};
  zip_ = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &io);
  if (!zip_) error_ = "zip: cannot start the archive";
}

ZipWriter::~ZipWriter() {
  if (zip_) zipClose(zip_, nullptr);
  deflateEnd(&deflate_);
}

bool ZipWriter::seek(uint64_t to) {
  at_ = to;
  return true;
}

size_t ZipWriter::put(const void* data, size_t n) {
  const char* bytes = static_cast<const char*>(data);
  size_t done = 0;
  // Into what went to the file already (an entry's header, when the
  // entry was long).
  if (at_ < heldfrom_) {
    done = size_t(std::min<uint64_t>(n, heldfrom_ - at_));
    if (!ipf::os::writeat(fd_, bytes, done, at_)) {
      if (error_.empty()) error_ = std::strerror(errno);
      return 0;
    }
  }
  if (done < n) {
    const size_t from = size_t(at_ + done - heldfrom_), rest = n - done;
    if (held_.size() < from + rest) held_.resize(from + rest);
    held_.replace(from, rest, bytes + done, rest);
  }
  at_ += n;
  if (held_.size() >= kHold && !flush()) return 0;
  return n;
}

bool ZipWriter::flush() {
  if (!ipf::os::writeat(fd_, held_.data(), held_.size(), heldfrom_)) {
    if (error_.empty()) error_ = std::strerror(errno);
    return false;
  }
  heldfrom_ += held_.size();
  held_.clear();
  return true;
}

bool ZipWriter::check(int result, const char* what) {
  if (result == ZIP_OK) return true;
  if (error_.empty()) error_ = std::string("zip: cannot ") + what;
  return false;
}

bool ZipWriter::withinlimits() {
  if (entries_ < kMaxEntries && at_ < kMaxSize && size_ < kMaxSize && at_ - entrystart_ < kMaxSize)
    return true;
  if (error_.empty()) error_ = kTooBig;
  return false;
}

bool ZipWriter::begin(const std::string& name, bool compress) {
  if (!error_.empty()) return false;
  entrystart_ = at_;
  if (!withinlimits()) return false;
  ++entries_;
  // One time for every entry, the earliest a zip holds (1980-01-01), so
  // that the same book makes the same archive.
  zip_fileinfo info{};
  info.tmz_date.tm_mday = 1;
  info.tmz_date.tm_year = 1980;
  deflating_ = compress;
  crc_ = 0;
  size_ = 0;
  if (compress && deflateReset(&deflate_) != Z_OK) return check(ZIP_INTERNALERROR, "deflate");
  return check(zipOpenNewFileInZip2_64(zip_, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                       compress ? Z_DEFLATED : 0, compress ? Z_DEFAULT_COMPRESSION : 0, 1, 0),
               "start an entry");
}

// Runs deflate over its input and hands its output to minizip.
bool ZipWriter::deflated(int mode) {
  for (;;) {
    out_.resize(kPiece);
    deflate_.next_out = reinterpret_cast<Bytef*>(out_.data());
    deflate_.avail_out = uInt(out_.size());
    const int result = deflate(&deflate_, mode);
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
      return check(ZIP_INTERNALERROR, "deflate");
    const size_t made = out_.size() - deflate_.avail_out;
    if (made && !check(zipWriteInFileInZip(zip_, out_.data(), unsigned(made)), "write")) return false;
    // Done when deflate had room to spare, or, at the end, when it ended.
    if (mode == Z_FINISH ? result == Z_STREAM_END : deflate_.avail_out != 0) return true;
  }
}

bool ZipWriter::write(const std::string& bytes) {
  if (!error_.empty()) return false;
  for (size_t at = 0; at < bytes.size();) {
    const uInt n = uInt(std::min(bytes.size() - at, size_t(1) << 30));
    const Bytef* p = reinterpret_cast<const Bytef*>(bytes.data() + at);
    crc_ = uint32_t(crc32(crc_, p, n));
    size_ += n;
    if (!withinlimits()) return false;
    if (deflating_) {
      deflate_.next_in = const_cast<Bytef*>(p);
      deflate_.avail_in = n;
      if (!deflated(Z_NO_FLUSH)) return false;
    } else if (!check(zipWriteInFileInZip(zip_, p, n), "write")) {
      return false;
    }
    at += n;
  }
  return true;
}

bool ZipWriter::end() {
  if (!error_.empty()) return false;
  if (deflating_ && !deflated(Z_FINISH)) return false;
  return withinlimits() && check(zipCloseFileInZipRaw64(zip_, size_, crc_), "end an entry");
}

bool ZipWriter::finish() {
  if (!error_.empty()) return false;
  void* zip = zip_;
  zip_ = nullptr;
  if (!check(zipClose(zip, nullptr), "write the directory") || !flush()) return false;
  // The directory's end must be within the limits too; a file shared with
  // what runs after (a shell's redirection) goes on after the archive.
  if (at_ >= kMaxSize) error_ = kTooBig;
  if (error_.empty() && !ipf::os::seek(fd_, at_)) error_ = std::strerror(errno);
  return error_.empty();
}

}  // namespace ipfdoc

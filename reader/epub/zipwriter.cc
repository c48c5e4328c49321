#include "reader/epub/zipwriter.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace ipfdoc {

namespace {

// minizip's file functions over the open file: opening hands it over,
// closing leaves it open for its owner.
voidpf ZCALLBACK openfile(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK readfile(voidpf, voidpf stream, void* buf, uLong size) {
  return uLong(std::fread(buf, 1, size, static_cast<std::FILE*>(stream)));
}

uLong ZCALLBACK writefile(voidpf, voidpf stream, const void* buf, uLong size) {
  return uLong(std::fwrite(buf, 1, size, static_cast<std::FILE*>(stream)));
}

ZPOS64_T ZCALLBACK tellfile(voidpf, voidpf stream) {
  const off_t at = ftello(static_cast<std::FILE*>(stream));
  return at < 0 ? ZPOS64_T(-1) : ZPOS64_T(at);
}

long ZCALLBACK seekfile(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  const int whence = origin == ZLIB_FILEFUNC_SEEK_CUR   ? SEEK_CUR
                     : origin == ZLIB_FILEFUNC_SEEK_END ? SEEK_END
                                                        : SEEK_SET;
  return fseeko(static_cast<std::FILE*>(stream), off_t(offset), whence) == 0 ? 0 : -1;
}

int ZCALLBACK closefile(voidpf, voidpf) { return 0; }

int ZCALLBACK fileerror(voidpf, voidpf stream) { return std::ferror(static_cast<std::FILE*>(stream)); }

}  // namespace

ZipWriter::ZipWriter(std::FILE* file) : file_(file) {
  zlib_filefunc64_def io = {openfile, readfile, writefile, tellfile, seekfile, closefile, fileerror, file};
  errno = 0;
  zip_ = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &io);
  if (!zip_) error_ = errno ? std::strerror(errno) : "cannot start the archive";
}

ZipWriter::~ZipWriter() {
  if (zip_) zipClose(zip_, nullptr);
}

bool ZipWriter::check(int result, const char* what) {
  if (result == ZIP_OK) return true;
  if (error_.empty())
    error_ = result == ZIP_ERRNO && std::ferror(file_) && errno ? std::strerror(errno)
                                                                : std::string("zip: cannot ") + what;
  return false;
}

bool ZipWriter::begin(const std::string& name, bool compress) {
  if (!error_.empty()) return false;
  // One time for every entry, the earliest a zip holds (1980-01-01), so
  // that the same book makes the same archive.
  zip_fileinfo info{};
  info.tmz_date.tm_mday = 1;
  info.tmz_date.tm_year = 1980;
  errno = 0;
  return check(zipOpenNewFileInZip64(zip_, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                     compress ? Z_DEFLATED : 0, compress ? Z_DEFAULT_COMPRESSION : 0, 0),
               "start an entry");
}

bool ZipWriter::write(const std::string& bytes) {
  if (!error_.empty()) return false;
  for (size_t at = 0; at < bytes.size();) {
    const unsigned n = unsigned(std::min(bytes.size() - at, size_t(1) << 30));
    errno = 0;
    if (!check(zipWriteInFileInZip(zip_, bytes.data() + at, n), "write")) return false;
    at += n;
  }
  return true;
}

bool ZipWriter::end() {
  if (!error_.empty()) return false;
  errno = 0;
  return check(zipCloseFileInZip(zip_), "end an entry");
}

bool ZipWriter::finish() {
  if (!error_.empty()) return false;
  errno = 0;
  void* zip = zip_;
  zip_ = nullptr;
  return check(zipClose(zip, nullptr), "write the directory");
}

}  // namespace ipfdoc

// The system interface on Windows. Paths arrive in UTF-8 and go to the
// wide (UTF-16) calls; files are opened as handles and handed to the C
// library as binary descriptors.
#include <windows.h>
// After windows.h, which they need.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "os/os.h"

namespace ipf::os {

namespace {

// Paths between UTF-8 and the system's UTF-16 as WTF-8 has them: a half
// of a surrogate pair standing alone, which a Windows name may hold, is
// the three bytes of its code point, so that every name the system gives
// comes back to it whole and no two of its names read as one. A byte that
// is not UTF-8 is U+FFFD. (Text of the code pages holds no such halves.)
std::wstring wide(const std::string& s) {
  static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};  // below: overlong
  std::wstring w;
  w.reserve(s.size());
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  for (size_t k = 0; k < s.size();) {
    const uint8_t lead = p[k];
    const size_t length = lead < 0x80   ? 1
                          : lead < 0xC2 ? 0
                          : lead < 0xE0 ? 2
                          : lead < 0xF0 ? 3
                          : lead < 0xF5 ? 4
                                        : 0;
    uint32_t c = length == 1 ? lead : lead & (0x7F >> length);
    size_t got = 1;
    for (; got < length && k + got < s.size() && (p[k + got] & 0xC0) == 0x80; ++got)
      c = c << 6 | (p[k + got] & 0x3F);
    k += got;
    if (length == 0 || got < length || c < kLeast[length] || c > 0x10FFFF) {
      w.push_back(wchar_t(0xFFFD));
    } else if (c >= 0x10000) {
      w.push_back(wchar_t(0xD800 + ((c - 0x10000) >> 10)));
      w.push_back(wchar_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      w.push_back(wchar_t(c));
    }
  }
  return w;
}

std::string utf8(const wchar_t* w, size_t size) {
  std::string s;
  s.reserve(size);
  for (size_t k = 0; k < size; ++k) {
    uint32_t c = uint16_t(w[k]);
    if (c >= 0xD800 && c < 0xDC00 && k + 1 < size && uint16_t(w[k + 1]) >= 0xDC00 &&
        uint16_t(w[k + 1]) < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (uint16_t(w[++k]) - 0xDC00);
    if (c < 0x80) {
      s += char(c);
    } else if (c < 0x800) {
      s += char(0xC0 | c >> 6);
      s += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      s += char(0xE0 | c >> 12);
      s += char(0x80 | (c >> 6 & 0x3F));
      s += char(0x80 | (c & 0x3F));
    } else {
      s += char(0xF0 | c >> 18);
      s += char(0x80 | (c >> 12 & 0x3F));
      s += char(0x80 | (c >> 6 & 0x3F));
      s += char(0x80 | (c & 0x3F));
    }
  }
  return s;
}

// errno for the last error of a call: the callers report it with
// strerror, as on POSIX.
void seterrno() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      errno = ENOENT;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      errno = EACCES;
      break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      errno = EEXIST;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      errno = ENOSPC;
      break;
    case ERROR_DIRECTORY:
      errno = ENOTDIR;
      break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      errno = ENOMEM;
      break;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      errno = EPIPE;
      break;
    case ERROR_CANT_RESOLVE_FILENAME:
      errno = ELOOP;
      break;
    case ERROR_FILENAME_EXCED_RANGE:
      errno = ENAMETOOLONG;
      break;
    case ERROR_INVALID_HANDLE:
      errno = EBADF;
      break;
    case ERROR_TOO_MANY_OPEN_FILES:
      errno = EMFILE;
      break;
    case ERROR_DIR_NOT_EMPTY:
      errno = ENOTEMPTY;
      break;
    case ERROR_USER_MAPPED_FILE:
      errno = EBUSY;
      break;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
      errno = EINVAL;
      break;
    default:
      errno = EIO;
  }
}

HANDLE handleof(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// A descriptor of the C library over `h`, which it takes; -1 (and `h`
// closed) when there is none to be had.
int descriptor(HANDLE h, int flags) {
  if (h == INVALID_HANDLE_VALUE) {
    seterrno();
    return -1;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags | _O_BINARY);
  if (fd < 0) CloseHandle(h);
  return fd;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Whether the reparse point at `h` leads to another place (a symbolic
// link, a junction, a mount point), which is a link; the others keep a
// file's data elsewhere (deduplicated, in a cloud, compressed) and leave
// it a file, even when it was opened through them.
bool isnamesurrogate(HANDLE h, DWORD attributes) {
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  FILE_ATTRIBUTE_TAG_INFO tag;
  if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag)) return true;
  return IsReparseTagNameSurrogate(tag.ReparseTag);
}

bool infoof(HANDLE h, Info& info) {
  info = Info();
  const DWORD type = GetFileType(h);
  if (type != FILE_TYPE_DISK) {
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) {
      seterrno();
      return false;
    }
    info.kind = Kind::Other;
    return true;
  }
  BY_HANDLE_FILE_INFORMATION f;
  if (!GetFileInformationByHandle(h, &f)) {
    seterrno();
    return false;
  }
  info.kind = isnamesurrogate(h, f.dwFileAttributes)            ? Kind::Link
              : (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? Kind::Folder
                                                                : Kind::Regular;
  info.size = uint64_t(f.nFileSizeHigh) << 32 | f.nFileSizeLow;
  info.device = f.dwVolumeSerialNumber;
  info.inode = uint64_t(f.nFileIndexHigh) << 32 | f.nFileIndexLow;
  info.links = f.nNumberOfLinks;
  const uint64_t ticks = uint64_t(f.ftLastWriteTime.dwHighDateTime) << 32 | f.ftLastWriteTime.dwLowDateTime;
  info.modified = (int64_t(ticks) - 116444736000000000LL) / 10000000;  // from 1601 in 100 ns
  return true;
}

// Where the last name of a path starts: after its last separator, or
// after the drive of "C:name".
size_t leafof(const std::string& path) {
  const size_t slash = path.find_last_of(kSeparators);
  if (slash != std::string::npos) return slash + 1;
  return path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

// The handle of a path for looking at it, a link itself unless `follow`.
HANDLE lookat(const std::wstring& path, bool follow) {
  return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
}

bool statwide(const std::wstring& path, Info& info, bool follow) {
  HANDLE h = lookat(path, follow);
  if (h == INVALID_HANDLE_VALUE) {
    seterrno();
    return false;
  }
  const bool ok = infoof(h, info);
  CloseHandle(h);
  return ok;
}

}  // namespace

bool stat(const std::string& path, Info& info, bool follow) { return statwide(wide(path), info, follow); }

bool fstat(int fd, Info& info) {
  HANDLE h = handleof(fd);
  if (h == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return false;
  }
  return infoof(h, info);
}

// Asked of the file itself, which answers by its attributes and its ACL
// alike; nothing is written. A file another program holds without
// sharing its writing passed the check of access before that of sharing.
bool writable(const std::string& path) {
  HANDLE h = CreateFileW(wide(path).c_str(), FILE_WRITE_DATA, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_SHARING_VIOLATION) return true;
    seterrno();
    return false;
  }
  CloseHandle(h);
  return true;
}

int openread(const std::string& path, bool) {
  return descriptor(CreateFileW(wide(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr),
                    _O_RDONLY);
}

bool createnew(const std::string& path) {
  HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    seterrno();
    return false;
  }
  return CloseHandle(h) != 0;
}

std::FILE* createstream(const std::string& path) {
  // Opened, then emptied: a file that is there keeps what the system keeps
  // of it (its permissions), as fopen's "wb" does on POSIX.
  HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  const int fd = descriptor(h, _O_WRONLY);
  if (fd < 0) return nullptr;
  if (GetFileType(h) == FILE_TYPE_DISK && !truncate(fd)) {
    _close(fd);
    return nullptr;
  }
  return streamof(fd, "wb");
}

std::FILE* openstream(const std::string& path) {
  const int fd = descriptor(CreateFileW(wide(path).c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr),
                            _O_WRONLY);
  return fd < 0 ? nullptr : streamof(fd, "wb");
}

std::FILE* streamof(int fd, const char* mode) {
  std::FILE* stream = _fdopen(fd, mode);
  if (!stream) {
    const int error = errno;
    _close(fd);
    errno = error;
  }
  return stream;
}

int fileof(std::FILE* stream) { return _fileno(stream); }

bool remove(const std::string& path) {
  if (DeleteFileW(wide(path).c_str())) return true;
  seterrno();
  return false;
}

long readsome(int fd, void* to, size_t n) {
  DWORD got = 0;
  if (!ReadFile(handleof(fd), to, DWORD(n < (1u << 30) ? n : (1u << 30)), &got, nullptr)) {
    if (GetLastError() == ERROR_BROKEN_PIPE) return 0;  // the writer is done
    seterrno();
    return -1;
  }
  return long(got);
}

namespace {

// ReadFile and WriteFile at an offset move a synchronous handle's
// position; it is put back, as pread and pwrite leave it.
class KeepPosition {
 public:
  explicit KeepPosition(HANDLE h) : h_(h) {
    LARGE_INTEGER zero = {};
    kept_ = SetFilePointerEx(h_, zero, &at_, FILE_CURRENT) != 0;
  }
  ~KeepPosition() {
    if (kept_) SetFilePointerEx(h_, at_, nullptr, FILE_BEGIN);
  }
  KeepPosition(const KeepPosition&) = delete;
  KeepPosition& operator=(const KeepPosition&) = delete;

 private:
  HANDLE h_;
  LARGE_INTEGER at_ = {};
  bool kept_;
};

// ReadFile or WriteFile at an offset, in pieces a DWORD can count.
template <typename Byte, typename Transfer>
bool transferat(int fd, Byte* p, size_t n, uint64_t at, Transfer transfer) {
  KeepPosition keep(handleof(fd));
  while (n > 0) {
    OVERLAPPED where = {};
    where.Offset = DWORD(at);
    where.OffsetHigh = DWORD(at >> 32);
    DWORD done = 0;
    if (!transfer(handleof(fd), p, DWORD(n < (1u << 30) ? n : (1u << 30)), &done, &where)) {
      seterrno();
      return false;
    }
    if (done == 0) {
      errno = EIO;  // nothing moved: a read past the end, a write with no room
      return false;
    }
    p += done;
    at += done;
    n -= done;
  }
  return true;
}

}  // namespace

bool readat(int fd, void* to, size_t n, uint64_t at) {
  return transferat(fd, static_cast<uint8_t*>(to), n, at, ReadFile);
}

bool writeall(int fd, const void* from, size_t n) {
  const char* p = static_cast<const char*>(from);
  while (n > 0) {
    DWORD put = 0;
    if (!WriteFile(handleof(fd), p, DWORD(n < (1u << 30) ? n : (1u << 30)), &put, nullptr)) {
      seterrno();
      return false;
    }
    if (put == 0) {
      errno = EIO;
      return false;
    }
    p += put;
    n -= put;
  }
  return true;
}

bool writepieces(int fd, Piece* pieces, int count) {
  for (int k = 0; k < count; ++k)
    if (!writeall(fd, pieces[k].data, pieces[k].size)) return false;
  return true;
}

bool writeat(int fd, const void* from, size_t n, uint64_t at) {
  return transferat(fd, static_cast<const uint8_t*>(from), n, at, WriteFile);
}

bool position(int fd, uint64_t& at) {
  HANDLE h = handleof(fd);
  LARGE_INTEGER zero = {}, where;
  if (GetFileType(h) != FILE_TYPE_DISK) {
    errno = ESPIPE;
    return false;
  }
  if (!SetFilePointerEx(h, zero, &where, FILE_CURRENT)) {
    seterrno();
    return false;
  }
  at = uint64_t(where.QuadPart);
  return true;
}

bool seek(int fd, uint64_t at) {
  LARGE_INTEGER to;
  to.QuadPart = LONGLONG(at);
  if (SetFilePointerEx(handleof(fd), to, nullptr, FILE_BEGIN)) return true;
  seterrno();
  return false;
}

// A handle has no appending mode that a shell's >> would set: cmd.exe
// moves to the end once and writes from there.
bool appending(int) { return false; }

bool truncate(int fd) {
  if (seek(fd, 0) && SetEndOfFile(handleof(fd))) return true;
  seterrno();
  return false;
}

bool sync(int fd) {
  if (FlushFileBuffers(handleof(fd))) return true;
  seterrno();
  return false;
}

bool close(int fd) { return _close(fd) == 0; }

int duplicate(int fd) { return _dup(fd); }

// ---- Mappings. Windows refuses to shrink a file while a view of it is
// mapped, so a mapping needs no watch: changed() stays false.

Mapping::~Mapping() { close(); }

bool Mapping::open(int fd, size_t size) {
  close();
  if (size == 0) return false;
  HANDLE mapping = CreateFileMappingW(handleof(fd), nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (!mapping) return false;
  start_ = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, size);
  CloseHandle(mapping);  // the view keeps it
  if (!start_) return false;
  size_ = size;
  return true;
}

void Mapping::close() {
  if (start_) UnmapViewOfFile(start_);
  start_ = nullptr;
  size_ = 0;
}

bool Mapping::changed() const { return false; }

// ---- Memory: the heap's own ways.

void* prefaulted(size_t) { return nullptr; }
void releaseprefaulted(void*, size_t) {}
void keepfreedmemory(bool) {}

// ---- Folders: held open without sharing deletion, so that they cannot be
// moved or replaced while held, and known by their final path (links
// resolved, "\\?\C:\..."). A file of a folder is opened by that path and
// its name, and refused unless the handle got is that very entry: not a
// reparse point, and not reached through one (its own final path the
// folder's and its name). Windows marks a symbolic link or a junction as a
// reparse point; Wine does not mark a host's symbolic link, but the final
// path shows where it leads.

Folder::~Folder() {
  if (handle_ != -1) CloseHandle(HANDLE(handle_));
}

Folder::Folder(Folder&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)) {
  other.handle_ = -1;
}

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    if (handle_ != -1) CloseHandle(HANDLE(handle_));
    handle_ = other.handle_;
    path_ = std::move(other.path_);
    other.handle_ = -1;
  }
  return *this;
}

namespace {

// The path by which the system knows an open file, links resolved; empty
// when it does not say.
std::wstring finalpath(HANDLE h) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(h, path.data(), DWORD(path.size()), FILE_NAME_NORMALIZED);
    if (n == 0) return std::wstring();
    if (n < path.size()) return path.substr(0, n);
    path.resize(n);
  }
}

// Whether `h`, opened by `path`, is the entry that `path` names itself.
bool isentry(HANDLE h, const std::wstring& path, Info& info) {
  if (!infoof(h, info)) return false;
  if (info.kind != Kind::Link) {
    const std::wstring got = finalpath(h);
    if (CompareStringOrdinal(got.data(), int(got.size()), path.data(), int(path.size()), TRUE) != CSTR_EQUAL)
      info.kind = Kind::Link;
  }
  return info.kind != Kind::Link;
}

// A name of a folder's entry, with the system's separator.
std::wstring entry(const std::string& folder, const std::string& name) {
  const bool root = !folder.empty() && std::strchr(kSeparators, folder.back());  // a drive's
  std::wstring path = wide(folder + (root ? "" : "\\") + name);
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return path;
}

// Opens the entry `path` for `access`, made when missing if `make`; -1
// with ELOOP when it is a link or lies beyond one. What is there is opened
// as it is, and a new file is made only where nothing is (CREATE_NEW):
// a link that leads nowhere is never followed to make the file it names
// (Wine follows a host's symbolic link even when asked for the link).
int openentry(const std::wstring& path, DWORD access, bool make, int flags) {
  HANDLE h = CreateFileW(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE && make && GetLastError() == ERROR_FILE_NOT_FOUND)
    h = CreateFileW(path.c_str(), access, kShareAll, nullptr, CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT,
                    nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    seterrno();
    if (errno == EEXIST) errno = ELOOP;  // nothing to open, yet something there: a link to nothing
    return -1;
  }
  Info info;
  if (!isentry(h, path, info)) {
    CloseHandle(h);
    errno = info.kind == Kind::Link ? ELOOP : EIO;
    return -1;
  }
  return descriptor(h, flags);
}

// Opens the folder at `path`, and puts its final path in `final`; unless
// `follow`, only the entry `path` names itself. -1 when it cannot.
intptr_t holdfolder(const std::wstring& path, bool follow, std::string& final) {
  HANDLE h = CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    seterrno();
    return -1;
  }
  Info info;
  const bool ok = follow ? infoof(h, info) : isentry(h, path, info);
  const std::wstring at = ok && info.kind == Kind::Folder ? finalpath(h) : std::wstring();
  if (at.empty()) {
    if (!ok || info.kind != Kind::Folder)
      errno = info.kind == Kind::Link ? ELOOP : ENOTDIR;
    else
      seterrno();  // the system cannot name it
    CloseHandle(h);
    return -1;
  }
  final = utf8(at.data(), at.size());
  return intptr_t(h);
}

// Makes the folder `path` unless it is there.
bool makefolder(const std::wstring& path) {
  if (CreateDirectoryW(path.c_str(), nullptr)) return true;
  const DWORD error = GetLastError();
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // A drive's root is there, though asking to make it may be refused.
  if (error == ERROR_ALREADY_EXISTS ||
      (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)))
    return true;
  SetLastError(error);
  seterrno();
  return false;
}

}  // namespace

bool Folder::open(const std::string& path, bool make) {
  *this = Folder();
  if (make) {
    // Each parent in turn; a drive or a share's root cannot be made, and
    // need not be.
    for (size_t slash = path.find_first_of(kSeparators, 1); slash != std::string::npos;
         slash = path.find_first_of(kSeparators, slash + 1))
      CreateDirectoryW(wide(path.substr(0, slash)).c_str(), nullptr);
    if (!makefolder(wide(path))) return false;
  }
  handle_ = holdfolder(wide(path), true, path_);
  return handle_ != -1;
}

bool Folder::open(const Folder& parent, const std::string& name, bool make) {
  *this = Folder();
  const std::wstring path = entry(parent.path_, name);
  if (make && !makefolder(path)) return false;
  handle_ = holdfolder(path, false, path_);
  return handle_ != -1;
}

bool Folder::isopen() const { return handle_ != -1; }

int Folder::create(const std::string& name) const {
  return openentry(entry(path_, name), GENERIC_WRITE, true, _O_WRONLY);
}

int Folder::openread(const std::string& name) const {
  return openentry(entry(path_, name), GENERIC_READ, false, _O_RDONLY);
}

bool Folder::stat(const std::string& name, Info& info) const {
  const std::wstring path = entry(path_, name);
  HANDLE h = lookat(path, false);
  if (h == INVALID_HANDLE_VALUE) {
    seterrno();
    return false;
  }
  const bool ok = isentry(h, path, info) || info.kind == Kind::Link;
  CloseHandle(h);
  return ok;
}

// Deleted through a handle that was checked to be the entry itself: a
// link's target is never deleted in its place.
bool Folder::remove(const std::string& name) const {
  const std::wstring path = entry(path_, name);
  HANDLE h = CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    seterrno();
    return false;
  }
  Info info;
  FILE_DISPOSITION_INFO gone = {TRUE};
  const bool ok = isentry(h, path, info) && info.kind == Kind::Regular &&
                  SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone);
  if (!ok) errno = info.kind == Kind::Link ? ELOOP : EACCES;
  CloseHandle(h);
  return ok;
}

bool Folder::list(std::vector<std::string>& names) const {
  WIN32_FIND_DATAW found;
  HANDLE find =
      FindFirstFileExW(entry(path_, "*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) {
    seterrno();
    return false;
  }
  do {
    const std::string name = utf8(found.cFileName, wcslen(found.cFileName));
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return true;
}

// ---- Replacing a file whole.

int maketemporary(const std::string& target, bool, std::string& temporary) {
  // A new name, made exclusively: no other run and no planted link can be
  // at it. The file takes the permissions its folder gives new files.
  const size_t leaf = leafof(target);
  const std::string stem = target.substr(0, leaf) + "." + target.substr(leaf) + ".ipfdoc-";
  static std::atomic<uint32_t> made{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const uint64_t mix =
        (uint64_t(GetCurrentProcessId()) << 32) ^ GetTickCount64() ^ (uint64_t(made++) * 0x9E3779B9u);
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%06llx", static_cast<unsigned long long>(mix & 0xFFFFFF));
    const std::string name = stem + suffix;
    HANDLE h = CreateFileW(wide(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) continue;
    const int fd = descriptor(h, _O_WRONLY);
    if (fd >= 0) temporary = name;
    return fd;
  }
  errno = EEXIST;
  return -1;
}

bool replace(const std::string& from, const std::string& to) {
  if (MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  seterrno();
  return false;
}

bool linktarget(const std::string& path, std::string& target) {
  Info info;
  if (!stat(path, info, false) || info.kind != Kind::Link) {
    target = path;
    return true;
  }
  // The file the reparse point leads to, by its final name.
  HANDLE h = lookat(wide(path), true);
  if (h == INVALID_HANDLE_VALUE) {
    seterrno();
    return false;
  }
  wchar_t name[32768];
  const DWORD n = GetFinalPathNameByHandleW(h, name, 32768, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  CloseHandle(h);
  if (n == 0 || n >= 32768) {
    errno = ENOENT;
    return false;
  }
  target = utf8(name, n);
  // "\\?\C:\..." is "C:\..." where the name allows it.
  if (target.compare(0, 4, "\\\\?\\") == 0 && target.size() > 6 && target[5] == ':') target.erase(0, 4);
  return true;
}

// ---- Interruptions: Ctrl-C and Ctrl-Break, a closed console.

namespace {

wchar_t pending[32768];

BOOL WINAPI oncontrol(DWORD) {
  if (pending[0]) DeleteFileW(pending);
  return FALSE;  // on to the default handler, which ends the process
}

}  // namespace

void removeoninterrupt(const std::string& path) {
  const std::wstring w = wide(path);
  if (w.size() >= sizeof pending / sizeof pending[0]) return;
  std::memcpy(pending, w.c_str(), (w.size() + 1) * sizeof(wchar_t));
  static const bool installed = SetConsoleCtrlHandler(oncontrol, TRUE);
  (void)installed;
}

void keeponinterrupt() { pending[0] = 0; }

// A failed write is a failed write already: no signal to turn off.
void survivesizelimit() {}
void survivebrokenpipe() {}

// ---- Code pages, through MultiByteToWideChar.

namespace {

// The system's numbers for the OS/2 code pages it knows by other numbers.
unsigned windowspage(int codepage) {
  switch (codepage) {
    case 942:
    case 943:
      return 932;
    case 1381:
    case 1386:
      return 936;
    default:
      return unsigned(codepage);
  }
}

const char kReplacement[] = "\xEF\xBF\xBD";

// Where Windows' table of a page differs from the one iconv has (IBM's
// for 864, 942 and 943): the character iconv gives for a byte, or for a
// lead byte and its trail (lead << 8 | trail).
struct Fix {
  int page;
  unsigned bytes;
  wchar_t to;
};
const Fix kFixes[] = {
    {864, 0x25, 0x066A},                                              // ARABIC PERCENT SIGN, not '%'
    {942, 0x1A, 0x1C},     {942, 0x1C, 0x7F},     {942, 0x7F, 0x1A},  // IBM's controls
    {942, 0x815C, 0x2014}, {942, 0x8160, 0x301C}, {942, 0x8161, 0x2016}, {942, 0x817C, 0x2212},
    {942, 0xEEFA, 0x00A6}, {942, 0xFA55, 0x00A6}, {943, 0x1A, 0x1C},     {943, 0x1C, 0x7F},
    {943, 0x7F, 0x1A},     {943, 0x815C, 0x2014}, {943, 0x8160, 0x301C}, {943, 0x8161, 0x2016},
    {943, 0x817C, 0x2212}, {943, 0xEEFA, 0x00A6}, {943, 0xFA55, 0x00A6},
};

// The fix for the character of k bytes at s, or 0.
wchar_t fixof(int page, const uint8_t* s, size_t k) {
  const unsigned bytes = k == 2 ? unsigned(s[0]) << 8 | s[1] : s[0];
  for (const Fix& f : kFixes)
    if (f.page == page && f.bytes == bytes) return f.to;
  return 0;
}

// Whether a private-use character that Windows gives for a character led
// by `lead` is one of the page as iconv has it: of 932's user-defined area
// (F040-F9FC) and of 950's C6A1-C8FE it is; of the other Chinese and the
// Korean user-defined areas it is not.
bool privateuse(unsigned page, uint8_t lead) {
  return page == 932 || (page == 950 && lead >= 0xC6 && lead <= 0xC8);
}

// The UTF-8 of one character of k bytes, or false when it is none.
bool decodeone(unsigned page, std::string& out, const uint8_t* s, size_t k) {
  wchar_t w[2];
  const int units =
      MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(s), int(k), w, 2);
  if (units <= 0 || (w[0] >= 0xE000 && w[0] <= 0xF8FF && !privateuse(page, s[0]))) return false;
  out += utf8(w, size_t(units));
  return true;
}

// The UTF-8 of n bytes holding no character that kFixes has: at once when
// each is a character of the page (and no private-use one); else a
// character at a time, a byte that starts none becoming U+FFFD and the
// next read anew, as iconv does.
void decoderun(unsigned page, std::string& out, const uint8_t* s, size_t n) {
  const char* in = reinterpret_cast<const char*>(s);
  const int units = n ? MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, in, int(n), nullptr, 0) : 0;
  if (units > 0) {
    std::wstring w(size_t(units), L'\0');
    MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, in, int(n), w.data(), units);
    if (std::none_of(w.begin(), w.end(), [](wchar_t c) { return c >= 0xE000 && c <= 0xF8FF; }) ||
        page == 932) {
      out += utf8(w.data(), w.size());
      return;
    }
  }
  for (size_t at = 0; at < n;) {
    const size_t k = IsDBCSLeadByteEx(page, s[at]) && at + 1 < n ? 2 : 1;
    if (decodeone(page, out, s + at, k)) {
      at += k;
    } else {
      out += kReplacement;
      ++at;
    }
  }
}

}  // namespace

Decoder::~Decoder() = default;

bool Decoder::open(int codepage) {
  for (int known : {437, 850, 852, 855, 857, 860, 861, 862, 863,  864, 865,
                    866, 869, 874, 932, 942, 943, 949, 950, 1381, 1386}) {
    CPINFO info;
    if (known == codepage && GetCPInfo(windowspage(codepage), &info)) {
      state_ = uintptr_t(codepage);
      return true;
    }
  }
  return false;
}

// Runs between the characters that kFixes has, each run as the system
// converts it; a run of at most 16 MB at a time, cut between characters.
void Decoder::decode(std::string& out, const uint8_t* s, size_t n) const {
  const int codepage = int(state_);
  const unsigned page = windowspage(codepage);
  size_t from = 0;
  for (size_t at = 0; at < n;) {
    // No trail byte of these pages is below 0x40 or 0x7F: a lead byte before
    // one starts no character, and the byte is read anew.
    const size_t k =
        IsDBCSLeadByteEx(page, s[at]) && at + 1 < n && s[at + 1] >= 0x40 && s[at + 1] != 0x7F ? 2 : 1;
    const wchar_t fixed = fixof(codepage, s + at, k);
    if (fixed || at - from >= (size_t(16) << 20)) {
      decoderun(page, out, s + from, at - from);
      from = at;
    }
    at += k;
    if (fixed) {
      out += utf8(&fixed, 1);
      from = at;
    }
  }
  decoderun(page, out, s + from, n - from);
}

// ---- The machine and the terminal.

unsigned processors() {
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process) {
    unsigned n = 0;
    for (; process; process &= process - 1) ++n;
    return n;
  }
  return std::thread::hardware_concurrency();
}

bool isterminal(std::FILE* stream) {
  DWORD mode;
  return stream && GetConsoleMode(handleof(_fileno(stream)), &mode);
}

int terminalwidth(std::FILE* stream) {
  CONSOLE_SCREEN_BUFFER_INFO console;
  if (!stream || !GetConsoleScreenBufferInfo(handleof(_fileno(stream)), &console)) return 0;
  return console.srWindow.Right - console.srWindow.Left + 1;
}

namespace {

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

UINT consolepage = 0;
HANDLE console = INVALID_HANDLE_VALUE;
DWORD consolemode = 0;

void restoreconsole() {
  if (consolepage) SetConsoleOutputCP(consolepage);
  if (console != INVALID_HANDLE_VALUE) SetConsoleMode(console, consolemode);
}

// Ctrl-C ends the process without running atexit's functions: the console
// gets its settings back here first.
BOOL WINAPI restoreoncontrol(DWORD) {
  restoreconsole();
  return FALSE;
}

}  // namespace

std::string textbytes(const std::string& argument) {
  const std::wstring w = wide(argument);
  const UINT page = GetOEMCP();
  if (w.empty() || page == CP_UTF8) return argument;
  BOOL lost = FALSE;
  const int n =
      WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, w.data(), int(w.size()), nullptr, 0, nullptr, &lost);
  if (n <= 0 || lost) return argument;
  std::string bytes(size_t(n), '\0');
  WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, w.data(), int(w.size()), bytes.data(), n, nullptr, nullptr);
  return bytes;
}

Arguments::Arguments(int argc, char** argv) {
  int n = 0;
  wchar_t** w = CommandLineToArgvW(GetCommandLineW(), &n);
  if (w) {
    for (int k = 0; k < n; ++k) values_.push_back(utf8(w[k], wcslen(w[k])));
    LocalFree(w);
  } else {
    values_.assign(argv, argv + argc);
  }
  for (std::string& v : values_) pointers_.push_back(v.data());
  pointers_.push_back(nullptr);
  for (std::FILE* stream : {stdin, stdout, stderr}) _setmode(_fileno(stream), _O_BINARY);
  // What the programs write is UTF-8, with the terminal's escapes for
  // colours: a console they write to shows them so, and gets its own
  // settings back at the end. A console they do not write to (standard
  // output and error both redirected) is left alone.
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE), err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0, errmode = 0;
  const bool toconsole = GetConsoleMode(out, &mode), errconsole = GetConsoleMode(err, &errmode);
  if (!toconsole && !errconsole) return;
  if (toconsole && SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
    console = out;
    consolemode = mode;
  }
  if ((consolepage = GetConsoleOutputCP()) == CP_UTF8) consolepage = 0;
  if (consolepage) SetConsoleOutputCP(CP_UTF8);
  std::atexit(restoreconsole);
  SetConsoleCtrlHandler(restoreoncontrol, TRUE);
}

}  // namespace ipf::os

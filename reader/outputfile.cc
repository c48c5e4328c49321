#include "reader/outputfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

#include "reader/status.h"

namespace ipfdoc {

namespace {

FileId idof(const struct stat& info) { return {uint64_t(info.st_dev), uint64_t(info.st_ino)}; }

bool isinput(const struct stat& info, const std::vector<FileId>& inputs) {
  for (const FileId& id : inputs)
    if (id == idof(info)) return true;
  return false;
}

const char kInput[] = "is one of the books read: not replaced";

std::string folderof(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file that `path` leads to when it is a symbolic link (links of links
// followed; a link to nothing leads to the file it names); `path` itself
// otherwise. False with `error` when the links go round.
bool linktarget(std::string path, std::string& target, std::string& error) {
  for (int depth = 0; depth < 40; ++depth) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      target = path;
      return true;
    }
    char link[PATH_MAX];
    ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
    if (n < 0) {
      error = std::strerror(errno);
      return false;
    }
    std::string to(link, size_t(n));
    path = to[0] == '/' ? to : folderof(path) + "/" + to;
  }
  error = std::strerror(ELOOP);
  return false;
}

// The number of the open file that `path` names (/dev/stdin, /dev/stdout,
// /dev/stderr, /dev/fd/N, /proc/self/fd/N), -1 for any other name.
int streamnumber(const std::string& path) {
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  for (const char* folder : {"/dev/fd/", "/proc/self/fd/"}) {
    const size_t n = std::strlen(folder);
    if (path.compare(0, n, folder) != 0 || path.size() == n || path.size() > n + 9) continue;
    if (path.find_first_not_of("0123456789", n) != std::string::npos) return -1;
    return std::stoi(path.substr(n));
  }
  return -1;
}

// The permissions a new file gets: 0666 less the process's umask, which
// reading sets for a moment; called before any thread starts.
mode_t newfilemode() {
  mode_t mask = umask(022);
  umask(mask);
  return 0666 & ~mask;
}

// The temporary file of the output being written, for a signal that
// ends the run (Ctrl-C, a kill) to remove: no half-written file is left
// behind. A plain array, as a signal handler may touch nothing else.
char pending[PATH_MAX + 1];

void onsignal(int sig) {
  if (pending[0]) unlink(pending);
  signal(sig, SIG_DFL);
  raise(sig);
}

void holdtemporary(const std::string& path) {
  if (path.size() > PATH_MAX) return;
  std::memcpy(pending, path.c_str(), path.size() + 1);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action = {};
    action.sa_handler = onsignal;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
  }
}

void droptemporary() { pending[0] = 0; }

}  // namespace

bool regularfileid(const std::string& path, FileId& id) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  id = idof(info);
  return true;
}

NewFile::~NewFile() {
  if (fd_ >= 0) close(fd_);
}

bool NewFile::open(const Folder& folder, const std::string& name, const std::vector<FileId>& inputs,
                   std::string& error) {
  // Not emptied on opening: what is there is looked at first. O_NONBLOCK
  // keeps a FIFO planted in the folder from holding the export up.
  fd_ = openat(folder.fd(), name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
               0666);
  struct stat info;
  if (fd_ < 0) {
    const bool there = fstatat(folder.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    error = there && S_ISLNK(info.st_mode)    ? say::kSymbolicLink
            : there && !S_ISREG(info.st_mode) ? "is not a regular file: not replaced"
                                              : std::strerror(errno);
    return false;
  }
  if (fstat(fd_, &info) != 0) {
    error = std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    error = say::kNotReplaced;
  } else if (info.st_nlink > 1) {
    error = say::kHardLinks;
  } else if (isinput(info, inputs)) {
    error = kInput;
  } else if (info.st_size > 0 && ftruncate(fd_, 0) != 0) {
    // Only a file that holds bytes is emptied: ext4 writes a file out on
    // closing it after any truncation, which made a site's export twice as
    // slow.
    error = std::strerror(errno);
  } else {
    // O_NONBLOCK stays: a regular file's reads and writes do not heed it,
    // and two calls more per file cost a site of 30,000 files a tenth of
    // a second.
    return true;
  }
  close(fd_);
  fd_ = -1;
  return false;
}

bool NewFile::append(const std::string& bytes, std::string& error) {
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = std::strerror(n < 0 ? errno : EIO);
      return false;
    }
    done += size_t(n);
  }
  return true;
}

bool NewFile::finish(std::string& error) {
  int fd = fd_;
  fd_ = -1;
  if (close(fd) == 0) return true;
  error = std::strerror(errno);
  return false;
}

void removestale(int folder, const char* name, const std::vector<FileId>& inputs) {
  struct stat info;
  if (fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 &&
      !isinput(info, inputs))
    unlinkat(folder, name, 0);
}

bool readexisting(const Folder& folder, const std::string& name, size_t limit, std::string& bytes) {
  int fd = openat(folder.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && uint64_t(info.st_size) <= limit;
  if (ok) {
    bytes.resize(size_t(info.st_size));
    size_t done = 0;
    for (ssize_t n; done < bytes.size() && (n = read(fd, &bytes[done], bytes.size() - done)) > 0;)
      done += size_t(n);
    bytes.resize(done);
  }
  close(fd);
  return ok;
}

bool writenew(const Folder& folder, const std::string& name, const std::string& bytes,
              const std::vector<FileId>& inputs, std::string& error) {
  NewFile f;
  return f.open(folder, name, inputs, error) && f.append(bytes, error) && f.finish(error);
}

Folder::~Folder() {
  if (fd_ >= 0) close(fd_);
}

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

bool Folder::make(const std::string& path, std::string& error) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    if (mkdir(path.substr(0, slash).c_str(), 0777) != 0 && errno != EEXIST) break;
  if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
    error = std::strerror(errno);
    return false;
  }
  *this = Folder();
  fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    error = errno == ENOTDIR ? "is not a folder" : std::strerror(errno);
    return false;
  }
  path_ = path;
  return true;
}

bool Folder::inner(const Folder& parent, const std::string& name, std::string& error) {
  *this = Folder();
  if (mkdirat(parent.fd(), name.c_str(), 0777) != 0 && errno != EEXIST) {
    error = std::strerror(errno);
    return false;
  }
  fd_ = openat(parent.fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd_ < 0) {
    error = errno == ENOTDIR || errno == ELOOP ? "is not a folder" : std::strerror(errno);
    return false;
  }
  path_ = parent.path(name);
  return true;
}

Output::~Output() { abandon(); }

bool Output::open(const std::string& path, const std::vector<FileId>& inputs, std::string& error,
                  bool follow) {
  // A name of one of the process's open files (/dev/stdout, /dev/fd/3)
  // writes to that file as it was opened, appending where it appends, as
  // a shell's redirection would: its links lead to no name of a file when
  // it is a pipe.
  const int stream = streamnumber(path);
  if (stream >= 0) {
    int fd = dup(stream);
    if (fd < 0 || !(stream_ = fdopen(fd, "wb"))) {
      error = std::strerror(errno);
      if (fd >= 0) close(fd);
      return false;
    }
    return true;
  }
  if (follow) {
    if (!linktarget(path, target_, error)) return false;
  } else {
    // A name the program made up: a link planted there is not written
    // through, nor is anything but a regular file replaced.
    struct stat at;
    if (lstat(path.c_str(), &at) == 0 && !S_ISREG(at.st_mode)) {
      error = S_ISLNK(at.st_mode)   ? say::kSymbolicLink
              : S_ISDIR(at.st_mode) ? say::kIsFolder
                                    : say::kNotReplaced;
      return false;
    }
    target_ = path;
  }
  struct stat info;
  bool exists = stat(target_.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) {
    error = std::strerror(errno);
    return false;
  }
  if (exists && S_ISDIR(info.st_mode)) {
    error = say::kIsFolder;
    return false;
  }
  if (exists && !S_ISREG(info.st_mode)) {
    // A device, a FIFO or a terminal: written as it is.
    int fd = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 || !(stream_ = fdopen(fd, "wb"))) {
      error = std::strerror(errno);
      if (fd >= 0) close(fd);
      return false;
    }
    return true;
  }
  if (exists && isinput(info, inputs)) {
    error = kInput;
    return false;
  }
  // A file the user may not write is not replaced, as a shell's
  // redirection would not write it.
  if (exists && access(target_.c_str(), W_OK) != 0) {
    error = std::strerror(errno);
    return false;
  }
  // A new name of the target's folder, made exclusively: no other run and
  // no planted link can be at it.
  std::string name = target_.substr(target_.find_last_of('/') + 1);
  std::string pattern = folderof(target_) + "/." + name + ".ipfdoc-XXXXXX";
  int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  temporary_ = pattern;
  holdtemporary(temporary_);
  // The file keeps its owner where the process may give it (where not,
  // it is the user's, as a copy would be) and the permissions it had, or
  // gets those of a new file (mkostemp makes it readable by its owner
  // alone).
  const bool owner = !exists || fchown(fd, info.st_uid, info.st_gid) == 0 || errno == EPERM;
  if (!owner || fchmod(fd, exists ? info.st_mode & 0777 : newfilemode()) != 0 ||
      !(stream_ = fdopen(fd, "wb"))) {
    error = std::strerror(errno);
    close(fd);
    unlink(temporary_.c_str());
    temporary_.clear();
    droptemporary();
    return false;
  }
  return true;
}

bool Output::commit(std::string& error) {
  std::FILE* stream = stream_;
  stream_ = nullptr;
  // On the disk before it takes FILE's name: a crash leaves the old FILE
  // or the new, whole.
  bool synced = temporary_.empty() || (std::fflush(stream) == 0 && fsync(fileno(stream)) == 0);
  if (!synced) error = std::strerror(errno);
  bool closed = std::fclose(stream) == 0 && synced;
  if (!closed && synced) error = std::strerror(errno);
  if (temporary_.empty()) return closed;
  if (closed && std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    error = std::strerror(errno);
    closed = false;
  }
  if (!closed) unlink(temporary_.c_str());
  temporary_.clear();
  droptemporary();
  return closed;
}

void Output::abandon() {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
  droptemporary();
}

}  // namespace ipfdoc

#include "reader/outputfile.h"

#include <cerrno>
#include <cstring>

#include "reader/status.h"

namespace ipfdoc {

namespace os = ipf::os;

namespace {

FileId idof(const os::Info& info) { return {info.device, info.inode}; }

bool isinput(const os::Info& info, const std::vector<FileId>& inputs) {
  for (const FileId& id : inputs)
    if (id == idof(info)) return true;
  return false;
}

const char kInput[] = "is one of the books read: not replaced";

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

}  // namespace

bool regularfileid(const std::string& path, FileId& id) {
  os::Info info;
  if (!os::stat(path, info) || info.kind != os::Kind::Regular) return false;
  id = idof(info);
  return true;
}

NewFile::~NewFile() {
  if (fd_ >= 0) os::close(fd_);
}

bool NewFile::open(const Folder& folder, const std::string& name, const std::vector<FileId>& inputs,
                   std::string& error) {
  // Not emptied on opening: what is there is looked at first. A FIFO
  // planted in the folder does not hold the export up.
  fd_ = folder.held().create(name);
  os::Info info;
  if (fd_ < 0) {
    const int was = errno;
    const bool there = folder.held().stat(name, info);
    error = was == ELOOP || (there && info.kind == os::Kind::Link) ? say::kSymbolicLink
            : there && info.kind != os::Kind::Regular              ? "is not a regular file: not replaced"
                                                                   : std::strerror(was);
    return false;
  }
  if (!os::fstat(fd_, info)) {
    error = std::strerror(errno);
  } else if (info.kind != os::Kind::Regular) {
    error = say::kNotReplaced;
  } else if (info.links > 1) {
    error = say::kHardLinks;
  } else if (isinput(info, inputs)) {
    error = kInput;
  } else if (info.size > 0 && !os::truncate(fd_)) {
    // Only a file that holds bytes is emptied: ext4 writes a file out on
    // closing it after any truncation, which made a site's export twice as
    // slow.
    error = std::strerror(errno);
  } else {
    return true;
  }
  os::close(fd_);
  fd_ = -1;
  return false;
}

bool NewFile::append(const std::string& bytes, std::string& error) {
  if (os::writeall(fd_, bytes.data(), bytes.size())) return true;
  error = std::strerror(errno);
  return false;
}

bool NewFile::finish(std::string& error) {
  int fd = fd_;
  fd_ = -1;
  if (os::close(fd)) return true;
  error = std::strerror(errno);
  return false;
}

void removestale(const Folder& folder, const std::string& name, const std::vector<FileId>& inputs) {
  os::Info info;
  if (folder.held().stat(name, info) && info.kind == os::Kind::Regular && info.links == 1 &&
      !isinput(info, inputs))
    folder.held().remove(name);
}

bool readexisting(const Folder& folder, const std::string& name, size_t limit, std::string& bytes) {
  int fd = folder.held().openread(name);
  if (fd < 0) return false;
  os::Info info;
  bool ok = os::fstat(fd, info) && info.kind == os::Kind::Regular && info.size <= limit;
  if (ok) {
    bytes.resize(size_t(info.size));
    size_t done = 0;
    for (long n; done < bytes.size() && (n = os::readsome(fd, &bytes[done], bytes.size() - done)) > 0;)
      done += size_t(n);
    bytes.resize(done);
  }
  os::close(fd);
  return ok;
}

bool writenew(const Folder& folder, const std::string& name, const std::string& bytes,
              const std::vector<FileId>& inputs, std::string& error) {
  NewFile f;
  return f.open(folder, name, inputs, error) && f.append(bytes, error) && f.finish(error);
}

bool Folder::make(const std::string& path, std::string& error) {
  path_.clear();
  if (!held_.open(path, true)) {
    error = errno == ENOTDIR ? "is not a folder" : std::strerror(errno);
    return false;
  }
  path_ = path;
  return true;
}

bool Folder::inner(const Folder& parent, const std::string& name, std::string& error) {
  path_.clear();
  if (!held_.open(parent.held_, name, true)) {
    error = errno == ENOTDIR || errno == ELOOP ? "is not a folder" : std::strerror(errno);
    return false;
  }
  path_ = parent.path(name);
  return true;
}

bool Folder::existing(const Folder& parent, const std::string& name) {
  path_.clear();
  if (!held_.open(parent.held_, name, false)) return false;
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
    int fd = os::duplicate(stream);
    if (fd < 0 || !(stream_ = os::streamof(fd, "wb"))) {
      error = std::strerror(errno);
      return false;
    }
    return true;
  }
  if (follow) {
    if (!os::linktarget(path, target_)) {
      error = std::strerror(errno);
      return false;
    }
  } else {
    // A name the program made up: a link planted there is not written
    // through, nor is anything but a regular file replaced.
    os::Info at;
    if (os::stat(path, at, false) && at.kind != os::Kind::Regular) {
      error = at.kind == os::Kind::Link     ? say::kSymbolicLink
              : at.kind == os::Kind::Folder ? say::kIsFolder
                                            : say::kNotReplaced;
      return false;
    }
    target_ = path;
  }
  os::Info info;
  bool exists = os::stat(target_, info);
  if (!exists && errno != ENOENT) {
    error = std::strerror(errno);
    return false;
  }
  if (exists && info.kind == os::Kind::Folder) {
    error = say::kIsFolder;
    return false;
  }
  if (exists && info.kind == os::Kind::Link) {  // a reparse point the system did not tell apart
    error = say::kSymbolicLink;
    return false;
  }
  if (exists && info.kind != os::Kind::Regular) {
    // A device, a FIFO or a terminal: written as it is.
    stream_ = os::openstream(target_);
    if (!stream_) {
      error = std::strerror(errno);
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
  if (exists && !os::writable(target_)) {
    error = std::strerror(errno);
    return false;
  }
  int fd = os::maketemporary(target_, exists, temporary_);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  os::removeoninterrupt(temporary_);
  if (!(stream_ = os::streamof(fd, "wb"))) {
    error = std::strerror(errno);
    abandon();
    return false;
  }
  return true;
}

bool Output::commit(std::string& error) {
  std::FILE* stream = stream_;
  stream_ = nullptr;
  // On the disk before it takes FILE's name: a crash leaves the old FILE
  // or the new, whole.
  bool synced = temporary_.empty() || (std::fflush(stream) == 0 && os::sync(os::fileof(stream)));
  if (!synced) error = std::strerror(errno);
  bool closed = std::fclose(stream) == 0 && synced;
  if (!closed && synced) error = std::strerror(errno);
  if (temporary_.empty()) return closed;
  if (closed && !os::replace(temporary_, target_)) {
    error = std::strerror(errno);
    closed = false;
  }
  if (!closed) os::remove(temporary_);
  temporary_.clear();
  os::keeponinterrupt();
  return closed;
}

void Output::abandon() {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  if (!temporary_.empty()) os::remove(temporary_);
  temporary_.clear();
  os::keeponinterrupt();
}

}  // namespace ipfdoc

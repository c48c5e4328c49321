#include "driver/marker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ipf {

namespace {

bool sameinode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The folder part of a path ("." for none) and its last component.
std::string folder(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}
std::string leaf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// True when both paths are one entry of one folder, however spelled.
bool sameentry(const std::string& a, const std::string& b) {
  struct stat fa, fb;
  return leaf(a) == leaf(b) && stat(folder(a).c_str(), &fa) == 0 && stat(folder(b).c_str(), &fb) == 0 &&
         sameinode(fa, fb);
}

// True when the name stands for the input's data: the input's own entry, a
// link to it, or the file that the input path leads to.
bool namesinput(const struct stat& name, const std::string& inpath) {
  struct stat in;
  return (lstat(inpath.c_str(), &in) == 0 && sameinode(name, in)) ||
         (stat(inpath.c_str(), &in) == 0 && sameinode(name, in));
}

}  // namespace

std::string markername(const std::string& outpath) {
  if (outpath.size() < 4) return outpath + ".&&&";
  return outpath.substr(0, outpath.size() - 4) + ".&&&";
}

Marker::Marker(const std::string& inpath, const std::string& outpath, bool regular) {
  if (!regular || outpath.empty()) return;
  std::string name = markername(outpath);
  if (name == outpath || sameentry(name, outpath)) return;
  struct stat old;
  if (lstat(name.c_str(), &old) == 0) {
    if (namesinput(old, inpath)) return;
    // A folder stays; creating the marker then fails, and the run with it.
    if (!S_ISDIR(old.st_mode)) unlink(name.c_str());
  }
  name_ = name;
}

bool Marker::create() const {
  if (name_.empty()) return true;
  int fd = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  return ::close(fd) == 0;
}

}  // namespace ipf

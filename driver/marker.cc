#include "driver/marker.h"

#include "os/os.h"

namespace ipf {

namespace {

// The folder part of a path ("." for none) and its last component.
std::string folder(const std::string& path) {
  size_t slash = path.find_last_of(os::kSeparators);
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}
std::string leaf(const std::string& path) {
  size_t slash = path.find_last_of(os::kSeparators);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// True when both paths are one entry of one folder, however spelled.
bool sameentry(const std::string& a, const std::string& b) {
  os::Info fa, fb;
  return leaf(a) == leaf(b) && os::stat(folder(a), fa) && os::stat(folder(b), fb) && fa.samefile(fb);
}

// True when the name stands for the input's data: the input's own entry, a
// link to it, or the file that the input path leads to.
bool namesinput(const os::Info& name, const std::string& inpath) {
  os::Info in;
  return (os::stat(inpath, in, false) && name.samefile(in)) || (os::stat(inpath, in) && name.samefile(in));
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
  os::Info old;
  if (os::stat(name, old, false)) {
    if (namesinput(old, inpath)) return;
    // A folder stays; creating the marker then fails, and the run with it.
    if (old.kind != os::Kind::Folder) os::remove(name);
  }
  name_ = name;
}

bool Marker::create() const {
  if (name_.empty()) return true;
  return os::createnew(name_);
}

}  // namespace ipf

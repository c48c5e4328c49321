/*
 * Turns one path into the list of books to read. A path that is a folder is walked depth first,
 * with each level opening its sub-folders through the handle of the folder above. The levels share
 * one result list, message list and failure flag, so an error in one branch leaves what the others
 * found in place.
 */
#include "reader/bookfiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "os/os.h"
#include "reader/fold.h"

namespace ipfdoc {

bool ishelpfilename(const std::string& path) {
  // Searching for either character finds a dot only if no slash follows it: "a.inf/readme" stops
  // at the slash and is refused.
  size_t dot = path.find_last_of("./");
  if (dot == std::string::npos || path[dot] != '.') return false;
  std::string ext = asciilower(path.substr(dot));
  return ext == ".inf" || ext == ".hlp";
}

namespace {

std::string joined(const std::string& folder, const std::string& name) {
  // A folder given as "books/" gets no second separator.
  if (!folder.empty() && std::strchr(ipf::os::kSeparators, folder.back())) return folder + name;
  return folder + ipf::os::kSeparator + name;
}

void walk(const ipf::os::Folder& folder, const std::string& path, std::vector<std::string>& found,
          Messages& messages, bool& failed) {
  std::vector<std::string> names;
  if (!folder.list(names)) {
    messages.add(path, std::strerror(errno));
    failed = true;
    return;
  }
  for (const std::string& name : names) {
    const std::string full = joined(path, name);
    ipf::os::Info info;
    if (!folder.stat(name, info)) continue;  // gone since it was listed
    // Kind is tested before name, so a folder called "old.inf" is walked, not taken as a book.
    if (info.kind == ipf::os::Kind::Folder) {
      ipf::os::Folder sub;
      if (sub.open(folder, name, false)) {
        walk(sub, full, found, messages, failed);
      } else {
        messages.add(full, std::strerror(errno));
        failed = true;
      }
      continue;
    }
    if (!ishelpfilename(name)) continue;
    if (info.kind == ipf::os::Kind::Regular) {
      found.push_back(full);
    } else if (info.kind == ipf::os::Kind::Link) {
      ipf::os::Info target;
      // Looks through the link to its target; a link to a folder is neither added nor walked.
      if (ipf::os::stat(full, target)) {
        if (target.kind == ipf::os::Kind::Regular) found.push_back(full);
      } else if (errno == ENOENT) {
        // A book's name that leads nowhere, as it would be named alone.
        messages.add(full, std::strerror(ENOENT));
        failed = true;
      }
    }
  }
}

}  // namespace

std::vector<std::string> bookfiles(const std::string& path, Messages& messages, bool& failed) {
  ipf::os::Info info;
  // A path that cannot be examined also comes back as itself, with nothing reported here.
  if (!ipf::os::stat(path, info) || info.kind != ipf::os::Kind::Folder) return {path};
  std::vector<std::string> found;
  ipf::os::Folder folder;
  if (!folder.open(path, false)) {
    messages.add(path, std::strerror(errno));
    failed = true;
    return found;
  }
  walk(folder, path, found, messages, failed);
  // Sorting full paths once, after the walk, makes the result independent of listing order.
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace ipfdoc

// ipfdoc images: every picture a book's text places, written once as a PNG
// named by its offset, and one line per picture written.
#include <sys/stat.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "ipfdoc/commands.h"
#include "ipfdoc/openbook.h"
#include "ipfdoc/picture.h"
#include "ipfdoc/png.h"

namespace ipfdoc {

// Eight zero-padded hex digits make the names sort in offset order: 4660 gives 00001234.png.
std::string picturename(uint32_t offset) {
  char name[32];
  std::snprintf(name, sizeof name, "%08" PRIx32 ".png", offset);
  return name;
}

bool makefolder(const std::string& path, std::string& error) {
  // Makes the parents first: for "out/a/b" it tries "out", then "out/a", and the call below makes
  // the whole path. Starting at 1 skips a leading slash, which would give an empty path.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    if (mkdir(path.substr(0, slash).c_str(), 0777) != 0 && errno != EEXIST) break;
  if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) {
    // EEXIST also comes back for a plain file of that name, so only stat can tell that the path is
    // a folder.
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
    error = "is not a folder";
    return false;
  }
  error = std::strerror(errno);
  return false;
}

int images(const std::string& path, const std::string& folder, std::string& out, Messages& messages) {
  std::string error;
  std::unique_ptr<OpenBook> b = openbook(path, 0, error);
  if (!b) {
    messages.add(path, error);
    return 2;
  }
  if (!makefolder(folder, error)) {
    messages.add(folder, error);
    return 2;
  }
  int status = 0;
  const ipf::Book& book = b->book;
  for (uint32_t offset : placedpictures(book)) {
    Picture picture;
    // Widened before the addition, so that a large base plus offset cannot wrap at 32 bits.
    uint64_t at = uint64_t(book.header().imagebase) + offset;
    std::string file = folder + "/" + picturename(offset);
    if (!decodepicture(book.file(), at, picture, error)) {
      messages.add(path, "picture at offset " + std::to_string(offset) + ": " + error);
      status = 2;
      // A picture that cannot be decoded costs only itself: the status stays 2 while the rest are
      // still written. A failed write below ends the run instead.
      continue;
    }
    if (!writepng(picture, file, error)) {
      messages.add(file, error);
      return 2;
    }
    char line[64];
    std::snprintf(line, sizeof line, "%" PRIu32 " %" PRIu32 "x%" PRIu32 " %u ", offset, picture.width,
                  picture.height, picture.bpp);
    out += line + file + "\n";
  }
  return status;
}

}  // namespace ipfdoc

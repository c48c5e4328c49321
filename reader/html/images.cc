// ipfdoc images: every picture a book's text places, written once as a PNG
// named by its offset, and one line per picture written.
#include <cinttypes>
#include <cstdio>

#include "reader/commands.h"
#include "reader/names.h"
#include "reader/openbook.h"
#include "reader/outputfile.h"
#include "reader/picture.h"
#include "reader/png.h"

namespace ipfdoc {

std::string picturename(uint32_t offset) {
  char name[32];
  std::snprintf(name, sizeof name, "%08" PRIx32 ".png", offset);
  return name;
}

// A picture that fails to decode or encode is reported and skipped, leaving kTrouble as the
// result; a file that cannot be written ends the run at once, with the lines so far kept in out.
int images(const std::string& path, const std::string& folder, std::string& out, Messages& messages) {
  std::string error;
  std::unique_ptr<OpenBook> b = openbook(path, 0, error);
  if (!b) {
    messages.add(path, error);
    return kTrouble;
  }
  Folder pictures;
  if (!pictures.make(folder, error)) {
    messages.add(folder, error);
    return kTrouble;
  }
  std::vector<FileId> inputs;
  FileId id;
  if (regularfileid(path, id)) inputs.push_back(id);
  int status = kDone;
  const ipf::Book& book = b->book;
  PictureBudget budget(book.file().size());
  std::string png;
  for (uint32_t offset : placedpictures(book)) {
    Picture picture;
    // Widened before the addition: a 32-bit sum could wrap, 0xFFFFFFF0 + 0x20 giving 0x10.
    uint64_t at = uint64_t(book.header().imagebase) + offset;
    const std::string file = pictures.path(picturename(offset));
    // A count that grows during the decoding means the budget turned this picture away; such
    // pictures get one message together after the loop instead of one each.
    const uint32_t refused = budget.refused();
    if (!decodepicture(book.file(), at, picture, error, &budget)) {
      if (budget.refused() == refused) messages.add(path, say::picture(offset, error));
      status = kTrouble;
      continue;
    }
    png.clear();
    if (!encodepng(picture, png, error)) {
      messages.add(path, say::picture(offset, error));
      status = kTrouble;
      continue;
    }
    if (!writenew(pictures, picturename(offset), png, inputs, error)) {
      messages.add(file, error);
      return kTrouble;
    }
    char line[64];
    std::snprintf(line, sizeof line, "%" PRIu32 " %" PRIu32 "x%" PRIu32 " %u ", offset, picture.width,
                  picture.height, picture.bpp);
    out += line + printable(file) + "\n";
  }
  if (budget.refused()) messages.add(path, overbudget(budget));
  // reportdamage() runs whatever the status, so damage is reported even when a picture has already
  // failed.
  return reportdamage(*b, messages) ? kTrouble : status;
}

std::string overbudget(const PictureBudget& budget) {
  return std::to_string(budget.refused()) + (budget.refused() == 1 ? " picture" : " pictures") +
         " not drawn: past the book's budget of decoded pixels (" + std::to_string(PictureBudget::kPerByte) +
         " per byte of the book)";
}

}  // namespace ipfdoc

// The commands of ipfdoc. Each writes its output to `out` (LF line ends)
// and its messages to `messages`, one per problem, and returns the exit
// status: 0 success, 2 any error (the readable part is still written).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "reader/status.h"

namespace ipfdoc {

// What `ipfdoc text` is asked for.
struct TextRequest {
  std::vector<std::string> selections;  // "N" or "N-M", numbers from 1
  std::vector<std::string> titles;      // headings whose title holds one of these
  std::vector<std::string> keywords;    // headings that index entries holding one of these lead to
  bool subheadings = false;
  size_t width = 0;  // 0: the terminal's width, 80 when not a terminal
  int codepage = 0;
  bool raw = false;     // the stored bytes, not UTF-8
  bool links = false;   // each link's target after its text
  bool colour = false;  // emphasis and colours in the terminal's codes
  // Called with the output so far whenever it has grown large; it takes
  // the bytes and leaves `out` empty. Without it the output is kept whole.
  std::function<void(std::string& out)> flush;
};

int text(const std::string& path, const TextRequest& request, std::string& out, Messages& messages);
// What `ipfdoc search` is asked for.
struct SearchRequest {
  std::string pattern;  // UTF-8
  bool exact = false;   // compare case exactly
  bool whole = false;   // whole words
  bool list = false;    // -l: the books that match
  bool count = false;   // -c: matching headings per book
  bool json = false;
  bool colour = false;  // highlight the hit
  int codepage = 0;
};

// Returns 0 when something was found, 1 when nothing was, 2 on any error.
int search(const std::vector<std::string>& paths, const SearchRequest& request, std::string& out,
           Messages& messages);
int info(const std::vector<std::string>& paths, bool json, int codepage, std::string& out,
         Messages& messages);
int toc(const std::string& path, bool json, int codepage, std::string& out, Messages& messages);
// The book's index: every entry, sorted, with the headings it leads to.
int index(const std::string& path, bool json, int codepage, std::string& out, Messages& messages);
// Writes each picture the book places into `folder` (made when missing) as
// a PNG named by its offset, and a line per picture to `out`: offset,
// width x height, bits per pixel, file.
int images(const std::string& path, const std::string& folder, std::string& out, Messages& messages);

// Writes the books as static web pages into `folder` (see html.cc).
int html(const std::vector<std::string>& paths, const std::string& folder, int codepage, Messages& messages);

// Writes each book as an EPUB 3 file (see reader/epub/epub.cc): `output`
// is the file for one book, or the folder (made when missing) that the
// books' EPUBs go into by their names; empty, the current folder.
int epub(const std::vector<std::string>& paths, const std::string& output, int codepage, Messages& messages);

// The PNG file name of the picture at `offset` from the image base.
std::string picturename(uint32_t offset);
// The message for the pictures that a book's budget of decoded pixels
// left out.
class PictureBudget;
std::string overbudget(const PictureBudget& budget);

}  // namespace ipfdoc

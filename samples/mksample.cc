// Writes the sample book of the quick start: a small guide with a few
// levels, plus marks, several sections, a list, an example, a link and a
// picture.
#include <cstdio>

#include "builder/bookbuilder.h"
#include "builder/picturebuilder.h"

using ipfbuild::BookBuilder;
using ipfbuild::TextBuilder;

namespace {

// A closed book, 32 x 20 pixels in 4 bits, LZW coded: a blue cover with a
// white edge of pages along its right and bottom sides.
ipfbuild::ByteString bookpicture() {
  ipfbuild::Bitmap s;
  s.width = 32;
  s.height = 20;
  s.bpp = 4;
  s.palette = {{255, 255, 255}, {30, 60, 160}, {230, 230, 220}, {20, 20, 20}};
  s.coding = ipfbuild::Coding::Lzw;
  // A row holds 32 pixels, two to a byte, so `x / 2` runs from 0 to 15 within it. The rows start
  // zeroed because the loop ORs each pixel into its byte.
  size_t row = ipfbuild::rowbytes(s.width, s.bpp);
  s.rows.assign(row * s.height, 0);
  for (uint32_t y = 0; y < s.height; ++y)  // from the top
    for (uint32_t x = 0; x < s.width; ++x) {
      unsigned c = 0;
      // The cover fills columns 2 to 27 and rows 1 to 15. Its outermost pixels take colour 3 and
      // the rest colour 1: (2, 5) gives 3, (10, 5) gives 1.
      if (x >= 2 && x < 28 && y >= 1 && y < 16) c = x == 2 || y == 1 || x == 27 || y == 15 ? 3 : 1;
      // The pages are two columns right of the cover and two rows below it. Neither strip overlaps
      // the cover, so this test never undoes the one above.
      if ((x >= 28 && x < 30 && y >= 3 && y < 18) || (y >= 16 && y < 18 && x >= 4 && x < 30)) c = 2;
      // Rows are stored bottom first: y = 0 lands in the last row, 19, and y = 19 at offset 0.
      uint8_t& byte = s.rows[(s.height - 1 - y) * row + x / 2];
      // An even x takes the high half of the byte and an odd x the low half: at y = 5, x = 4 puts
      // 0x10 into byte 2 and x = 5 makes it 0x11.
      byte = uint8_t(byte | (x % 2 ? c : c << 4));
    }
  return ipfbuild::bitmap(s);
}

BookBuilder samplebook() {
  BookBuilder b;
  b.versionmajor = 2;
  b.versionminor = 2;
  b.booktitle = "Using ipfconv";
  b.country = 1;
  b.codepage = 850;
  b.fonts = {{"System Proportional", 0, 0, 850}, {"Courier", 12, 8, 850}};
  // The link's 5 is the place of "Keys" among the heading calls, counted from 0: Welcome 0,
  // Getting started 1, An example 2, Searching 3, Reference 4, Keys 5. Adding, moving or removing
  // a heading before "Keys" means changing it.
  b.heading(
      1, "Welcome",
      b.text()
          .say("This small book shows what ipfconv does with a help file.")
          .para()
          .say("Each heading becomes a heading line, and its text is filled to the width behind the margin.")
          .para()
          .say("See")
          .link(5)
          .say("Keys for the keys you can use.")
          .br());
  b.heading(2, "Getting started", {}, true);
  // The picture has to be added before the section below, whose escape holds the number returned
  // here.
  uint32_t picture = b.picture(bookpicture());
  // The escape's leading 7 is its length, counting itself. The picture number goes in low byte
  // first, 0x0123 as 23 01, and has to stay below 65536 to fit.
  uint16_t intro = b.section(b.text()
                                 .say("Open a book, pick a topic and read on.")
                                 .para()
                                 .escape({7, 0x0E, 0x04, uint8_t(picture), uint8_t(picture >> 8), 0, 0}));
  uint16_t steps = b.section(b.text()
                                 .indent(4)
                                 .say("1. Convert the whole book.")
                                 .br()
                                 .say("2. List the contents.")
                                 .br()
                                 .say("3. Search for a word.")
                                 .indent(0)
                                 .para());
  // `back()` must still be "Getting started", so this has to come before the next heading call.
  // The text follows the order of the list: intro, then steps.
  b.headings.back().sections = {intro, steps};
  b.heading(3, "An example",
            b.text()
                .say("Unformatted text keeps its line breaks:")
                .monoon()
                .say("ipfconv")
                .blank()
                .say("book.inf")
                .blank()
                .say("book.txt")
                .br()
                .say("ipfconv")
                .blank()
                .say("book.inf")
                .blank()
                .say("toc.txt")
                .blank()
                .say("1")
                .monooff()
                .para()
                .say("That is all it takes."));
  b.heading(2, "Searching",
            b.text()
                .say("A search looks for a word in the dictionary of the book and in the titles.")
                .para()
                .say("The exit status tells whether it was found."));
  b.heading(1, "Reference", {}, true);
  b.heading(2, "Keys", b.text().say("Up and Down move through the topics; Enter opens one.").para());
  b.heading(2, "Glossary", b.text().say("Book: a file of help text with a table of contents."));
  return b;
}

}  // namespace

// Exit status: 0 when the book was saved, 1 when saving failed, 2 for a wrong number of arguments.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: mksample OUTPUT\n", stderr);
    return 2;
  }
  return samplebook().save(argv[1]) ? 0 : 1;
}

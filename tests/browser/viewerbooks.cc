// Writes the two books that the viewer's browser test reads
// (viewer.test.mjs): DIR/guide.inf, a book with the parts a reader of the
// web pages meets (a deep tree, hidden headings, a footnote, a one-bit
// picture, a definition list, a wide example, an index), and
// DIR/other.inf, whose headings a search must rank.
#include <cstdio>
#include <string>

#include "builder/bookbuilder.h"
#include "builder/picturebuilder.h"

using ipfbuild::BookBuilder;
using ipfbuild::HeadingSpec;
using ipfbuild::TextBuilder;

namespace {

// 8 x 2 pixels of one bit: the left half 1 bits, the right half 0 bits;
// red is the palette's first colour, blue its second.
ipfbuild::ByteString onebit() {
  ipfbuild::Bitmap s;
  s.width = 8;
  s.height = 2;
  s.bpp = 1;
  s.palette = {{200, 0, 0}, {0, 0, 200}};
  s.rows = {0xF0, 0, 0, 0, 0xF0, 0, 0, 0};
  return ipfbuild::bitmap(s);
}

BookBuilder guide() {
  BookBuilder b;
  b.booktitle = "Viewer Guide";
  b.country = 1;
  b.codepage = 850;
  uint32_t picture = b.picture(onebit());
  // 0 Overview, with a footnote (heading 9) and the picture.
  TextBuilder t = b.text().say("Read this guide. A");
  t.escape({4, 0x07, 9, 0}).say("footnote").escape({2, 0x08}).say("explains more.").para();
  t.escape({7, 0x0E, 0x04, uint8_t(picture), uint8_t(picture >> 8), 0, 0});
  t.say("Term").escape({3, 0x12, 24}).say("What the term means, at some length so that it wraps on a phone.");
  t.escape({3, 0x11, 0}).say("AnotherLongTermName").escape({3, 0x12, 24}).say("Its meaning.");
  t.escape({3, 0x02, 0}).para();
  t.monoon().say("an_example_line_that_is_far_wider_than_any_phone_screen_could_ever_show_at_once();");
  t.monooff().para();
  b.heading(1, "Overview", t);
  // 1 Setup, 2 Install, 3 Parameter one (hidden), 4 Configure,
  // 5 Advanced options (too long to share a page), 6 Deep detail.
  b.heading(1, "Setup", b.text().say("How to set the program up."));
  b.heading(2, "Install", b.text().say("Copy the files."));
  b.headings.push_back(
      HeadingSpec{0x42, {}, {b.section(b.text().say("A parameter page."))}, "Parameter one", {}});
  b.heading(2, "Configure", b.text().say("Settings."));
  TextBuilder advanced = b.text();
  for (int k = 0; k < 17000; ++k) advanced.say("option");
  b.heading(3, "Advanced options", advanced);
  b.heading(4, "Deep detail", b.text().say("The deepest page."));
  // 7 Reference, 8 Glossary, 9 the footnote.
  b.heading(1, "Reference", b.text().say("Lookup."));
  b.heading(2, "Glossary", b.text().say("Words."));
  b.headings.push_back(HeadingSpec{0x00, {}, {b.section(b.text().say("The footnote's own text."))}, "", {}});
  b.index = {
      {0x01, 2, "installing"}, {0x01, 4, "configuring"}, {0x02, 5, "advanced"},
      {0x01, 1, "setup"},      {0x01, 2, "setup"},
  };
  return b;
}

BookBuilder other() {
  BookBuilder b;
  b.booktitle = "Other Book";
  b.country = 1;
  b.codepage = 850;
  // The words often, but not as a phrase; then as the phrase, often; then
  // the heading whose title is the query.
  TextBuilder often = b.text();
  for (int k = 0; k < 20; ++k) often.say("drop the drag and go.");
  b.heading(1, "Moving things", often);
  TextBuilder phrase = b.text();
  for (int k = 0; k < 10; ++k) phrase.say("drag and drop works.");
  b.heading(1, "Direct manipulation", phrase);
  b.heading(1, "Drag and drop", b.text().say("See the other headings on drag and drop."));
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: viewerbooks DIR\n", stderr);
    return 2;
  }
  const std::string dir = argv[1];
  return guide().save((dir + "/guide.inf").c_str()) && other().save((dir + "/other.inf").c_str()) ? 0 : 1;
}

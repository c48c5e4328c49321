// The section text decoder: renders the text of one heading's sections by
// the rules of the exact conversion.
//
//   word       the word, a blank after it when spacing is on and mono off;
//              the line is flushed when it grows past the width
//   0xFA       paragraph break: flush, then as 0xFD
//   0xFB       nothing
//   0xFC       spacing toggle
//   0xFD       line break: flush, spacing on, then a pending expansion
//   0xFE       one blank, two when spacing is on and mono off; it does not
//              test the width
//   escapes    (3,0x1A) flush; (3,0x02) indent; (2,0x0B) mono on and
//              flush; (2,0x0C) mono off; (6,0x05) link, when follow is 1
//
// With follow 1, a linked heading is expanded in place at the next line
// break: its text is rendered right there, with a state of its own.
// Expansions nest as deep as the links go; they are kept on an explicit
// stack, not the call stack. A suspended line keeps only what follows its
// leading blanks, and their count, so deep nesting costs no blanks.
//
// A line that grows past kEarlyLine bytes (a huge width) writes its start
// ahead of its end, so that no line is held whole in memory.
//
// Damaged records: a section number beyond the section table names an
// empty section; a word code beyond the local word list, or a word number
// beyond the dictionary, renders as an empty word; an escape whose bytes
// run past the end of the text ends that section's text; text that the
// file ends inside of ends with the file.
#pragma once

#include <cstdint>
#include <vector>

#include "helpfile/book.h"
#include "helpfile/heading.h"
#include "helpfile/marks.h"
#include "helpfile/options.h"
#include "helpfile/section.h"
#include "render/filler.h"
#include "render/line.h"

namespace ipf {

// Renders the text of headings; its buffers serve one heading after another.
// It stops, and drops what it holds, once the output has failed.
class Decoder {
 public:
  Decoder(const Book& book, Marks& marks, OutFile& out, const Options& options);

  void run(Sections sections);

 private:
  // The decoder state of one heading's text.
  struct Frame {
    Sections sections;
    uint32_t next = 0;  // the next section to read
    SectionReader reader{SectionView()};
    size_t linestart = 0;
    bool spacing = true;
    bool mono = false;
    uint32_t indent = 0;
    int printed = 0;
    uint32_t linkto = 0;
    bool linkpending = false;
    size_t emitted = 0;     // bytes of the line written ahead of its end
    size_t heldblanks = 0;  // leading blanks of the line, taken out while it is suspended
  };

  void push(Sections sections);
  void suspend(Frame& f);
  void resume(Frame& f);
  void makeroom(Frame& f);
  void loadsection(Frame& f);
  bool decode(Frame& f, Sections& expand);
  void loadwords(const SectionView& section);
  bool control(Frame& f, Sections& expand);
  bool linebreak(Frame& f, Sections& expand);
  void escape(Frame& f, const Token& t);
  void finish(Frame& f);
  void flush(Frame& f) {
    f.printed = write_it(filler_, out_, line(f), f.spacing, f.indent, f.printed, f.mono, f.emitted);
    f.emitted = 0;
  }
  Line line(const Frame& f) { return Line(buf_, f.linestart); }

  const Book& book_;
  Marks& marks_;
  OutFile& out_;
  const Options& options_;
  Filler filler_;
  LineBuffer buf_;
  // What each text code appends in a run of words, as the length byte of a
  // word (helpfile/book.h, Words): the word of the current section's local
  // word list for a word code (filled by loadwords()), an empty word past
  // the list, a word of one blank for 0xFE; the other codes point at a
  // mark that ends the run. A pointer an entry, one load of the length
  // byte a word: the table is filled for every section, as many entries
  // as the text has words.
  const uint8_t* local_[256];
  uint32_t filled_ = 0;  // word codes below it may hold words
  std::vector<Frame> stack_;
};

}  // namespace ipf

// The section text decoder: renders the text of one heading's sections.
//
// A section record is 5 bytes not used here, a local word count, a 16-bit
// text length, the encoded text, and the local word list (one 16-bit
// dictionary word number per entry). Text codes:
//   0x00-0xF9  word of that local word list entry, a blank after it when
//              spacing is on and mono off; flush when the line is too long
//   0xFA       paragraph break: flush, then as 0xFD
//   0xFB       nothing
//   0xFC       spacing toggle
//   0xFD       line break: flush, spacing on, then a pending expansion
//   0xFE       one blank, two when spacing is on and mono off
//   0xFF L T   escape of L bytes after the 0xFF (L counts itself and T):
//              (3,0x1A) flush; (3,0x02) indent; (2,0x0B) mono on and flush;
//              (2,0x0C) mono off; (6,0x05) link, when follow is 1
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

#include "helpfile/heading.h"
#include "helpfile/state.h"
#include "render/filler.h"
#include "render/line.h"

namespace ipf {

// Renders the text of headings; its buffers serve one heading after another.
class Decoder {
 public:
  Decoder(State& st, OutFile& out, int follow, uint32_t width, int style);

  void run(Sections sections);

 private:
  // The decoder state of one heading's text.
  struct Frame {
    Sections sections;
    uint32_t next = 0;  // the next section to read
    const uint8_t* text = nullptr;
    uint32_t textsize = 0;
    uint32_t pos = 0;
    const uint8_t* list = nullptr;  // the local word list
    uint32_t listsize = 0;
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
  void loadwords(const Frame& f);
  uint32_t appendwords(const uint8_t* text, uint32_t pos, uint32_t end, bool blank, char* data, size_t stop,
                       size_t& size) const;
  bool linebreak(Frame& f, Sections& expand);
  bool escape(Frame& f);
  void finish(Frame& f);
  void flush(Frame& f) {
    f.printed =
        write_it(st_, out_, line(f), f.spacing, f.indent, f.printed, f.mono, width_, style_, f.emitted);
    f.emitted = 0;
  }
  Line line(const Frame& f) { return Line(buf_, f.linestart); }

  State& st_;
  OutFile& out_;
  int follow_;
  uint32_t width_;
  int style_;
  LineBuffer buf_;
  // What each text code appends in a run of words: the word of the current
  // section's local word list for a word code (filled by loadwords()), one
  // blank for 0xFE, and for the other codes a size of kStop, which ends
  // the run.
  Word local_[256];
  uint32_t filled_ = 0;  // word codes below it may hold words
  std::vector<Frame> stack_;
};

void writesection(State& st, Sections sections, int follow, uint32_t width, int style);

}  // namespace ipf

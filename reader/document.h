// The one reading of a heading's text. The section reader gives the stored
// codes; DocReader turns them into what they mean to a reader, as a stream
// of events that each output (the text layout, the web pages, the search's
// words) renders in its own way:
//
//   - words, with whether white space follows them: automatic spacing puts
//     a blank after each word, a spacing toggle (0xFC) glues words, and an
//     example keeps only the blanks the book stores;
//   - blanks, line breaks, paragraph breaks, a centred line;
//   - margins as the book stores them, one event each (their meaning
//     depends on where the pen is, which only a layout knows), with the
//     version-2 files' extra cell taken off;
//   - blocks: flowing text, unwrapped lines with their alignment,
//     examples;
//   - emphasis, fonts, colours, text the application shows on request;
//   - links with their kind and resolved target, open until their end
//     escape even across the sections of one heading;
//   - pictures with their placement, size and the link around them;
//   - headings that an automatic link opens, shown in place once each and
//     at most kAutoDepth deep;
//   - a window that the application draws itself.
//
// Every escape is parsed here and nowhere else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "helpfile/book.h"
#include "helpfile/section.h"

namespace ipfdoc {

struct Link {
  enum Kind : uint8_t {
    None,
    Heading,   // a heading of this book (0x05, and 0x1D/0x1E by panel number)
    Footnote,  // a footnote or pop-up (0x07)
    External,  // a heading of another book (0x1F): `book` and `id`
    Launch,    // a program to start (0x10): shown as its text, never run
    Inform,    // a message to the application (0x16)
  };
  Kind kind = None;
  uint32_t heading = 0;  // Heading, Footnote: a heading of this book
  uint8_t book = 0;      // External: its index in the external-book table
  std::string id;        // External: the stored id
  bool resolved() const { return kind == Heading || kind == Footnote; }
};

struct PicturePlace {
  uint32_t offset = 0;  // from the image base
  uint8_t flags = 0;    // 0x01 left, 0x02 right, 0x04 centre, 0x08 fit, 0x10 inline
  uint32_t width = 0;   // from its header; 0 when it cannot be read
  uint32_t height = 0;
  bool runin() const { return flags & 0x10; }
  bool centred() const { return flags & 0x04; }
  bool right() const { return !(flags & 0x04) && (flags & 0x02); }
};

enum class Margin : uint8_t {
  Left,        // 0x02: the pen moves right to it, no line break
  LeftLine,    // 0x11: and a new line
  LeftIfPast,  // 0x12: a new line only when the pen is past it
  AtPen,       // 0x1C: where the pen is
};

enum class Block : uint8_t { Flow, Lines, Example };

// The 16 colours of the colour escapes, by index; 0 is the default.
const char* colourname(uint8_t index);

class DocSink {
 public:
  virtual ~DocSink() = default;
  // Dictionary word `word` (`known` false for a code past the section's
  // word list, which shows nothing); `space`: white space follows it.
  virtual void word(uint32_t word, bool known, bool space) = 0;
  virtual void blanks(size_t n) = 0;
  virtual void linebreak() = 0;
  virtual void paragraph() = 0;
  virtual void centre() = 0;
  // `cells` is unused for Margin::AtPen.
  virtual void margin(Margin kind, size_t cells) = 0;
  virtual void rightmargin(size_t cells) = 0;
  // A block starts (Lines with `align` 1 left, 2 right, 4 centre) or
  // ends (Flow).
  virtual void block(Block kind, uint8_t align) = 0;
  virtual void emphasis(uint8_t /*style*/) {}  // 1 italic, 2 bold, 4 underline
  virtual void font(uint8_t /*index*/) {}      // of the font table; emphasis back to plain
  // 0x13 foreground, 0x14 background, 0x0D emphasis colour; 0 the default.
  virtual void colour(uint8_t /*which*/, uint8_t /*index*/) {}
  virtual void linkstart(const Link& /*link*/) {}
  virtual void linkend() {}
  virtual void picture(const PicturePlace& p, const Link& around) = 0;
  virtual void hidden(bool /*start*/) {}
  virtual void appwindow(const std::string& object, const std::string& module) = 0;
  // Heading `target`, opened by an automatic link, is shown from here to
  // openend(); its state is the sink's to keep and put back.
  virtual void openstart(uint32_t /*target*/) {}
  virtual void openend(uint32_t /*target*/) {}
  // An automatic link to a heading shown already, or past the depth, or
  // with opening turned off.
  virtual void openskipped(uint32_t /*target*/) {}
  // True when the sink needs no more of the heading: the reading stops
  // after the section it is in.
  virtual bool stopped() const { return false; }
};

class DocReader {
 public:
  static constexpr size_t kAutoDepth = 4;   // headings opened within opened ones
  static constexpr size_t kAutoShown = 64;  // headings opened in one heading

  explicit DocReader(const ipf::Book& book) : book_(book) {}
  const ipf::Book& book() const { return book_; }

  // Whether the headings that automatic links open are read in place (the
  // default), or each left to itself, as a search takes them.
  void openlinks(bool open) { openlinks_ = open; }

  // Reads heading i's sections into `sink`.
  void heading(uint32_t i, DocSink& sink);

 private:
  void sections(uint32_t i, DocSink& sink);
  void escape(const ipf::Token& t, DocSink& sink);
  void link(const ipf::Token& t, DocSink& sink);
  void autoopen(uint32_t target, DocSink& sink);
  size_t margin(uint8_t stored) const;

  const ipf::Book& book_;
  bool openlinks_ = true;
  bool spacing_ = true;
  bool example_ = false;
  bool inlink_ = false;
  bool hidden_ = false;          // in text shown only on request
  Link link_;                    // the link whose text is being read
  std::vector<uint32_t> shown_;  // the headings shown so far in this one
  size_t depth_ = 0;
};

// For a reading of the whole book: the heading that each heading is shown
// in place in, by an automatic link of a heading before it that is shown
// in full, or -1. Such a heading need not be shown in full again at its
// own place (the references show a function's syntax and parameters
// within the function); none is left unshown.
std::vector<int64_t> shownunder(const ipf::Book& book);

}  // namespace ipfdoc

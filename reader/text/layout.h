// The faithful layout of a heading's text for reading, as UTF-8 lines,
// from the document reader's events (reader/document.h): margins of lists
// and definition lists, unwrapped lines and examples kept as stored,
// centred text centred, paragraphs one blank line apart, links as their
// text, pictures as placeholders placed as the book places them (a run-in
// picture inside its line), text that the application shows on request
// marked, and the headings that automatic links open shown in place.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "helpfile/book.h"
#include "helpfile/section.h"
#include "reader/dictionary.h"
#include "reader/document.h"

namespace ipfdoc {

// The text of the heading being laid out. Its appends are inline and test
// the room once: std::string's appends are calls into the shared C++
// library, and a call per word and per blank was a quarter of the layout's
// time. The heading goes to the caller's string in one piece.
class TextBuffer {
 public:
  static constexpr size_t kStep = Dictionary::kSlack;

  size_t size() const { return size_; }
  char back() const { return bytes_[size_ - 1]; }
  const char* data() const { return bytes_.data(); }
  void truncate(size_t n) { size_ = n; }
  void append(const char* s, size_t n) {
    if (n == 0) return;  // the buffer may have no storage yet
    room(n);
    std::memcpy(bytes_.data() + size_, s, n);
    size_ += n;
  }
  void append(std::string_view s) { append(s.data(), s.size()); }
  // A word of a Dictionary, which keeps 16 readable bytes after every
  // word: one of up to 16 bytes is moved as 16 fixed bytes, not by a call.
  void appendword(std::string_view w) {
    if (w.size() > kStep) return append(w);
    room(kStep);
    std::memcpy(bytes_.data() + size_, w.data(), kStep);
    size_ += w.size();
  }
  void append(size_t n, char c) {
    if (n == 0) return;
    room(n);
    std::memset(bytes_.data() + size_, c, n);
    size_ += n;
  }
  void push(char c) {
    room(1);
    bytes_[size_++] = c;
  }

 private:
  void room(size_t n) {
    if (bytes_.size() - size_ < n) grow(n);
  }
  void grow(size_t n);
  std::vector<char> bytes_;
  size_t size_ = 0;
};

// The width of UTF-8 text in terminal cells: one per character, two for
// the wide East Asian ones.
size_t cells(std::string_view utf8);

class Layout : private DocSink {
 public:
  // How wide a word is: a cell per character of its UTF-8 (two for the
  // wide East Asian ones), or a cell per byte, for a single-byte page's
  // stand-ins (reader/pagefold.h).
  enum class Cells { Utf8, Bytes };

  // `words` holds the UTF-8 of every dictionary word (or its stand-ins).
  Layout(const ipf::Book& book, const Dictionary& words, size_t width, Cells cells = Cells::Utf8);

  // The text as the search reads it: lines as long as they come (no
  // wrapping, nothing centred or aligned), every character of the book as
  // shown, without the notes the layout adds (a picture's placeholder,
  // the hidden-text mark, an application window's note), and the headings
  // that automatic links open left to themselves.
  static constexpr size_t kUnbounded = 0;

  // Ends the heading being laid out after its current section: for a
  // search that found what it looks for.
  void stop() { stopped_ = true; }

  // Appends the text of heading i's sections to `out`, one line after
  // another, each ended by LF.
  void heading(uint32_t i, std::string& out);

  // A heading's text is bounded by its book's bytes only through its
  // expansion: a heading that lists a section of long words many times
  // makes gigabytes from kilobytes. Whenever `out` has grown past kSpillAt,
  // within a heading or at its end, `spill` is called with it, at the end
  // of a line; it takes what it can write, leaving at least the last two
  // bytes.
  static constexpr size_t kSpillAt = size_t(1) << 20;
  void onspill(std::function<void(std::string& out)> spill) { spill_ = std::move(spill); }

  // What a reader at a terminal may ask for (not the search's layout):
  // each link's target after its text ("Adding Controls [\u219293]"); the
  // title of a heading opened in place, taken from `title`; emphasis,
  // colours and hidden text in the terminal's own codes (SGR), which
  // take no cells.
  void showlinks(bool show) { showlinks_ = show; }
  void titles(std::function<void(uint32_t heading, std::string& out)> title) { title_ = std::move(title); }
  void terminalcodes(bool on) { sgr_ = on; }

 private:
  // The reader's events.
  void word(uint32_t word, bool known, bool space) override;
  void blanks(size_t n) override;
  void linebreak() override;
  void paragraph() override;
  void centre() override;
  void margin(Margin kind, size_t cells) override;
  void rightmargin(size_t cells) override;
  void block(Block kind, uint8_t align) override;
  void picture(const PicturePlace& p, const Link& around) override;
  void hidden(bool start) override;
  void appwindow(const std::string& object, const std::string& module) override;
  void openstart(uint32_t target) override;
  void openend(uint32_t target) override;
  void linkstart(const Link& link) override;
  void linkend() override;
  void emphasis(uint8_t style) override;
  void font(uint8_t index) override;
  void colour(uint8_t which, uint8_t index) override;
  bool stopped() const override { return stopped_; }

  // `slack`: Dictionary::kSlack bytes may be read past the text.
  void word(std::string_view text, size_t width, bool space, bool slack = false);
  void ownline(const std::string& text, uint8_t align);
  void endline();
  void blankline();
  void newline();
  void keepapart();
  void padto(size_t column);
  void spill();
  size_t width(std::string_view text) const {
    return measure_ == Cells::Bytes ? text.size() : ipfdoc::cells(text);
  }
  // A margin within half the width; for the search, whose lines are
  // unbounded, within kSearchMargin, so that a margin set at the end of a
  // megabyte of glued words does not pad every line after it.
  static constexpr size_t kSearchMargin = 1024;
  size_t capped(size_t margin) const { return std::min(margin, aligned_ ? width_ / 2 : kSearchMargin); }
  size_t right() const { return width_ > rightmargin_ + 1 ? width_ - rightmargin_ : 1; }

  DocReader reader_;
  const Dictionary& words_;
  // The width of each word, worked out once; kHoldsLf for a word with a
  // LF in it, which ends a line, kUnmeasured until it is worked out.
  static constexpr uint32_t kHoldsLf = UINT32_MAX;
  static constexpr uint32_t kUnmeasured = UINT32_MAX - 1;
  std::vector<uint32_t> wordcells_;
  size_t width_;
  bool aligned_;  // lines centred and aligned (not for the search)
  Cells measure_;
  bool stopped_ = false;
  TextBuffer out_;        // the heading's text so far
  size_t linestart_ = 0;  // where the current line starts in it
  size_t column_ = 0;     // its width in cells
  size_t leftmargin_ = 0;
  size_t rightmargin_ = 0;
  bool wrap_ = true;        // off in unwrapped lines and examples
  bool centre_ = false;     // centre the current line
  bool started_ = false;    // some line was written
  bool lastblank_ = false;  // the last line written was blank
  bool pendingspace_ = false;
  // Where the run of words glued to one another (no white space between
  // them) that the line ends with starts, and its column; kNoRun when the
  // line ends with white space or a blank.
  static constexpr size_t kNoRun = SIZE_MAX;
  size_t runstart_ = kNoRun;
  size_t runcolumn_ = 0;
  uint8_t align_ = 0;  // unwrapped lines: 1 left, 2 right, 4 centre
  // The state of each heading that an opened one is shown in.
  struct Saved {
    size_t left, right;
    bool wrap;
    uint8_t align;
    uint8_t style, fg, bg, emcolour;
    bool hide;
  };
  std::vector<Saved> opened_;
  // Links and terminal codes, when asked for.
  bool showlinks_ = false;
  std::string linknote_;  // of the link being read: its target, shown after its text
  std::function<void(uint32_t, std::string&)> title_;
  bool sgr_ = false;
  uint8_t style_ = 0, fg_ = 0, bg_ = 0, emcolour_ = 0;
  bool hide_ = false;
  std::string sgron_;     // the codes in force on the current line, "" for none
  std::string runcodes_;  // those in force where the run of glued words starts
  std::string sgrwanted() const;
  void syncsgr();
  std::string* dest_ = nullptr;  // where heading() appends
  std::function<void(std::string& out)> spill_;
};

}  // namespace ipfdoc

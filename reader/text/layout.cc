#include "reader/text/layout.h"

#include <algorithm>
#include <cstring>

namespace ipfdoc {

namespace {

bool wide(uint32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6);
}

// Punctuation that ends what comes before it: a line never starts with it.
bool closing(std::string_view text) {
  static const char* const kMarks[] = {".",
                                       ",",
                                       ";",
                                       ":",
                                       "!",
                                       "?",
                                       ")",
                                       "]",
                                       "}",
                                       "\xE3\x80\x82",   // 。
                                       "\xE3\x80\x81",   // 、
                                       "\xE3\x80\x8D",   // 」
                                       "\xE3\x80\x8F",   // 』
                                       "\xEF\xBC\x89",   // ）
                                       "\xEF\xBC\x8C",   // ，
                                       "\xEF\xBC\x8E"};  // ．
  for (const char* m : kMarks)
    if (text.compare(0, std::strlen(m), m) == 0) return true;
  return false;
}

// `text` without the terminal codes the layout put in it.
std::string withoutcodes(const std::string& text) {
  std::string plain;
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] != '\x1b') {
      plain += text[k];
      continue;
    }
    while (k < text.size() && text[k] != 'm') ++k;
  }
  return plain;
}

}  // namespace

void TextBuffer::grow(size_t n) { bytes_.resize(std::max(2 * bytes_.size(), size_ + n + 4096)); }

size_t cells(std::string_view utf8) {
  size_t n = 0;
  for (size_t k = 0; k < utf8.size();) {
    unsigned char b = static_cast<unsigned char>(utf8[k]);
    uint32_t c = b;
    size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (len > 1 && k + len <= utf8.size()) {
      c = b & (0x7F >> len);
      for (size_t j = 1; j < len; ++j) c = c << 6 | (static_cast<unsigned char>(utf8[k + j]) & 0x3F);
    }
    if (c != '\n') n += wide(c) ? 2 : 1;
    k += len;
  }
  return n;
}

// The right edge of unbounded lines: past any line (a line never runs
// past a megabyte), with room to add to on a 32-bit size_t.
constexpr size_t kNoEdge = size_t(1) << (sizeof(size_t) > 4 ? 40 : 30);

Layout::Layout(const ipf::Book& book, const Dictionary& words, size_t width, Cells cells)
    : reader_(book),
      words_(words),
      width_(width == kUnbounded ? kNoEdge : std::max<size_t>(width, 10)),
      aligned_(width != kUnbounded),
      measure_(cells) {
  reader_.openlinks(aligned_);
  // Measured as the text first shows each word: a search that stops at
  // its first hit shows few of a book's words.
  wordcells_.assign(words.size(), kUnmeasured);
}

void Layout::heading(uint32_t i, std::string& out) {
  out_.truncate(0);
  linestart_ = 0;
  column_ = leftmargin_ = rightmargin_ = 0;
  wrap_ = true;
  centre_ = pendingspace_ = false;
  started_ = lastblank_ = false;
  align_ = 0;
  opened_.clear();
  stopped_ = false;
  linknote_.clear();
  style_ = fg_ = bg_ = emcolour_ = 0;
  hide_ = false;
  sgron_.clear();
  dest_ = &out;
  reader_.heading(i, *this);
  endline();
  out.append(out_.data(), out_.size());
  // Many headings of just under a megabyte each must not pile up either.
  if (spill_ && out.size() >= kSpillAt) spill_(out);
}

// The lines written so far go to the caller's string, and on when it has
// grown large; called between lines, where no state points into them.
void Layout::spill() {
  dest_->append(out_.data(), out_.size());
  out_.truncate(0);
  linestart_ = 0;
  if (spill_ && dest_->size() >= kSpillAt) spill_(*dest_);
}

// A heading that an automatic link opens is shown with the one that holds
// it, a blank line around it, in a state of its own.
void Layout::openstart(uint32_t target) {
  opened_.push_back(Saved{leftmargin_, rightmargin_, wrap_, align_, style_, fg_, bg_, emcolour_, hide_});
  endline();
  blankline();
  leftmargin_ = rightmargin_ = 0;
  wrap_ = true;
  align_ = 0;
  style_ = fg_ = bg_ = emcolour_ = 0;
  hide_ = false;
  if (title_) {
    // Introduced by its title, as a heading of its own is.
    std::string title = "\u00bb " + std::to_string(target + 1) + "  ";
    title_(target, title);
    ownline(title, 1);
  }
}

// With showlinks(), a link's target follows its text: a heading's number,
// or the other book's file name.
void Layout::linkstart(const Link& link) {
  linknote_.clear();
  if (!showlinks_) return;
  if (link.resolved()) {
    linknote_ = "[\u2192" + std::to_string(link.heading + 1) + "]";
  } else if (link.kind == Link::External) {
    const std::vector<std::string>& books = reader_.book().externalbooks();
    std::string name = link.book < books.size() ? books[link.book] : std::string();
    // The name as stored, in ASCII letters, digits and signs only.
    name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c <= ' ' || c > '~'; }),
               name.end());
    const size_t folder = name.find_last_of("\\/:");
    if (folder != std::string::npos) name.erase(0, folder + 1);
    linknote_ = "[\u2192" + (name.empty() ? std::string("another book") : name) + "]";
  }
}

void Layout::linkend() {
  if (linknote_.empty()) return;
  const bool after = pendingspace_;
  pendingspace_ = true;
  word(linknote_, cells(linknote_), after);
  linknote_.clear();
}

void Layout::emphasis(uint8_t style) { style_ = style; }
void Layout::font(uint8_t) { style_ = 0; }
void Layout::colour(uint8_t which, uint8_t index) {
  (which == 0x13 ? fg_ : which == 0x14 ? bg_ : emcolour_) = index;
}

// The terminal's codes for the emphasis and colours in force: the book's
// 16 colours as the terminal's 16, hidden text dimmed.
std::string Layout::sgrwanted() const {
  // By index (colourname()): blue, red, pink, green, cyan and yellow in
  // the terminal's bright colours; neutral as the terminal's own; dark
  // gray, dark blue, ..., brown (dark yellow) and pale gray in its others.
  static const uint8_t kColours[16] = {0, 34, 31, 35, 32, 36, 33, 0, 90, 34, 31, 35, 32, 36, 33, 37};
  static const bool kBright[16] = {false, true,  true,  true,  true,  true,  true,  false,
                                   false, false, false, false, false, false, false, false};
  std::string codes;
  auto add = [&](unsigned code) { codes += (codes.empty() ? "" : ";") + std::to_string(code); };
  if (style_ & 2) add(1);
  if (hide_) add(2);
  if (style_ & 1) add(3);
  if (style_ & 4) add(4);
  const uint8_t fg = fg_ ? fg_ : (style_ ? emcolour_ : 0);
  if (fg && fg < 16 && kColours[fg]) add(kColours[fg] + (kBright[fg] ? 60 : 0));
  if (bg_ && bg_ < 16 && kColours[bg_]) add(kColours[bg_] + 10 + (kBright[bg_] ? 60 : 0));
  return codes.empty() ? codes : "\x1b[" + codes + "m";
}

void Layout::syncsgr() {
  std::string wanted = sgrwanted();
  if (wanted == sgron_) return;
  if (!sgron_.empty()) out_.append("\x1b[0m");
  out_.append(wanted);
  sgron_ = std::move(wanted);
}

void Layout::openend(uint32_t) {
  endline();
  blankline();
  if (opened_.empty()) return;
  const Saved s = opened_.back();
  opened_.pop_back();
  leftmargin_ = s.left;
  rightmargin_ = s.right;
  wrap_ = s.wrap;
  align_ = s.align;
  style_ = s.style;
  fg_ = s.fg;
  bg_ = s.bg;
  emcolour_ = s.emcolour;
  hide_ = s.hide;
}

void Layout::word(uint32_t w, bool known, bool space) {
  if (!known || w >= words_.size()) return word(std::string_view(), 0, space);
  const std::string_view text = words_.word(w);
  uint32_t& cells = wordcells_[w];
  if (cells == kUnmeasured)
    cells = text.find('\n') == std::string_view::npos ? uint32_t(width(text)) : kHoldsLf;
  word(text, cells, space, true);
}

void Layout::linebreak() {
  if (!wrap_ || column_ > 0) endline();
  centre_ = false;
}

void Layout::paragraph() {
  endline();
  blankline();
  centre_ = false;
}

// The centre code centres the text up to the next line break on a line of
// its own: text before it stays on its line.
void Layout::centre() {
  if (column_ > 0) endline();
  centre_ = true;
}

void Layout::word(std::string_view text, size_t w, bool space, bool slack) {
  // A line never runs past a megabyte, which only words glued to one
  // another without end make (the width is at most 100,000 cells).
  constexpr size_t kLongestLine = size_t(1) << 20;
  if (out_.size() - linestart_ >= kLongestLine) newline();
  size_t sep = pendingspace_ ? 1 : 0;
  size_t width = w == kHoldsLf ? this->width(text.substr(0, text.find('\n'))) : w;
  // A word glued to the words before it takes them to the next line with
  // it, when they started after the margin and fit there: the compiler
  // splits words at some characters and glues the pieces again (a Hebrew
  // word at a letter, WM_COMMAND at its underscore, "strings" and its
  // full stop), and a reader must not see the word cut. A run as long as
  // the line (the East Asian books glue every word) is cut where it must
  // be, except before closing punctuation: a line must not start with
  // "。" or "、", which stays on its line, past the width.
  if (wrap_ && column_ > leftmargin_ && column_ + sep + width > right()) {
    const bool runmoves = !sep && runstart_ != kNoRun && runcolumn_ > leftmargin_ &&
                          column_ - runcolumn_ + width <= right() - std::min(right(), leftmargin_);
    if (sep || runmoves || !closing(text)) {
      std::string run;
      if (runmoves) {
        run.assign(out_.data() + runstart_, out_.size() - runstart_);
        out_.truncate(runstart_);
      }
      const size_t runwidth = run.empty() ? 0 : column_ - runcolumn_;
      // The line now ends where the run started, with the codes then in
      // force; the run starts its line with them.
      const std::string atend = sgron_;
      if (runmoves) sgron_ = runcodes_;
      newline();
      sep = 0;
      if (!run.empty()) {
        padto(leftmargin_);
        runstart_ = out_.size();
        runcolumn_ = column_;
        out_.append(runcodes_);
        runcodes_.clear();
        out_.append(run);
        column_ += runwidth;
        sgron_ = atend;
      }
    }
  }
  // Codes that change end before the blank between words, and the new
  // ones start with the run of the word (below), which a run moved to the
  // next line takes with it.
  if (sgr_ && !sgron_.empty() && sgrwanted() != sgron_) {
    out_.append("\x1b[0m");
    sgron_.clear();
  }
  if (sep) {
    out_.push(' ');
    ++column_;
  }
  padto(leftmargin_);
  if (wrap_ && column_ + width > right()) {
    runstart_ = kNoRun;  // punctuation kept past the width: the line may end after it
  } else if (sep || runstart_ == kNoRun) {
    runstart_ = out_.size();
    runcolumn_ = column_;
    if (sgr_) runcodes_ = sgron_;
  }
  pendingspace_ = space;
  if (sgr_) syncsgr();
  if (w != kHoldsLf) {
    if (slack)
      out_.appendword(text);
    else
      out_.append(text);
    column_ += w;
    return;
  }
  // A word that holds a LF: the line ends there.
  size_t from = 0;
  for (size_t lf; (lf = text.find('\n', from)) != std::string_view::npos; from = lf + 1) {
    out_.append(text.data() + from, lf - from);
    endline();
  }
  out_.append(text.data() + from, text.size() - from);
  column_ += this->width(text.substr(from));
  pendingspace_ = space;
}

void Layout::blanks(size_t n) {
  runstart_ = kNoRun;
  n += pendingspace_ ? 1 : 0;
  pendingspace_ = false;
  padto(leftmargin_);
  out_.append(n, ' ');
  column_ += n;
}

void Layout::padto(size_t column) {
  if (column_ >= column) return;
  out_.append(column - column_, ' ');
  column_ = column;
}

void Layout::margin(Margin kind, size_t cells) {
  switch (kind) {
    case Margin::Left:
      leftmargin_ = capped(cells);
      keepapart();
      break;
    case Margin::LeftLine:
      leftmargin_ = capped(cells);
      newline();
      break;
    case Margin::LeftIfPast:
      leftmargin_ = capped(cells);
      if (column_ > leftmargin_) newline();
      keepapart();
      break;
    case Margin::AtPen:
      leftmargin_ = capped(column_ + (pendingspace_ ? 1 : 0));
      break;
  }
}

void Layout::rightmargin(size_t cells) { rightmargin_ = capped(cells); }

void Layout::block(Block kind, uint8_t align) {
  if (kind == Block::Flow) {
    if (column_ > 0) endline();
    wrap_ = true;
    align_ = 0;
    return;
  }
  if (column_ > 0) {
    endline();
    blankline();
  }
  wrap_ = false;
  align_ = kind == Block::Lines ? align : 0;
}

// A picture as a placeholder with its size: a run-in picture inside its
// line as a word is, any other on a line of its own, placed as the book
// places it.
void Layout::picture(const PicturePlace& p, const Link&) {
  // The search reads the book's own text: a picture parts words.
  if (!aligned_) return blanks(1);
  const std::string placeholder =
      p.width && p.height ? "[picture " + std::to_string(p.width) + "\u00d7" + std::to_string(p.height) + "]"
                          : "[picture]";
  if (p.runin())
    word(placeholder, cells(placeholder), true);
  else
    ownline(placeholder, p.centred() ? 4 : p.right() ? 2 : 1);
}

// Text that the viewer shows only when the application asks for it.
void Layout::hidden(bool start) {
  if (!aligned_) return;  // the search reads the text as it is
  hide_ = start;
  if (start) {
    word("[hidden text:", 13, true);
    return;
  }
  // The mark closes on the last word, as a full stop does.
  pendingspace_ = false;
  word("]", 1, true);
}

void Layout::appwindow(const std::string& object, const std::string& module) {
  if (!aligned_) return endline();
  std::string note = "[here the application draws a window of its own";
  if (!object.empty()) note += " (" + object + (module.empty() ? "" : " in " + module) + ")";
  ownline(note + ": not in the book]", 1);
}

// `text` on a line of its own at the margin, aligned (1 left, 2 right,
// 4 centre).
void Layout::ownline(const std::string& text, uint8_t align) {
  if (column_ > 0) endline();
  const bool centre = centre_;
  const uint8_t lines = align_;
  centre_ = false;
  align_ = align;
  padto(leftmargin_);
  out_.append(text);
  column_ += cells(text);
  endline();
  centre_ = centre;
  align_ = lines;
}

// A margin that falls right where a word ends, as after the bullet of a
// list item ("o" and a margin of one cell): the viewer's narrower glyphs
// leave a gap there, a cell does not, so one blank keeps the two apart.
void Layout::keepapart() {
  if (leftmargin_ > 0 && column_ == leftmargin_ && out_.size() > linestart_ && out_.back() != ' ')
    pendingspace_ = true;
}

void Layout::newline() {
  bool keep = centre_;
  endline();
  centre_ = keep;
}

// The line is written in place at the end of the heading's text, from
// linestart_: trailing blanks go, a line of nothing but blanks is dropped
// (in wrapped text), and a centred or right-aligned line is moved over.
void Layout::endline() {
  TextBuffer& out = out_;
  while (out.size() > linestart_ && out.back() == ' ') out.truncate(out.size() - 1);
  // No code goes on to the next line, which its margin would be coloured
  // or underlined by.
  if (!sgron_.empty()) {
    out.append("\x1b[0m");
    sgron_.clear();
  }
  bool empty = out.size() == linestart_;
  if (!empty || (!wrap_ && started_)) {
    if (!empty && aligned_ && (centre_ || align_ == 4 || align_ == 2)) {
      size_t first = linestart_;
      while (out.data()[first] == ' ') ++first;
      std::string text(out.data() + first, out.size() - first);
      size_t w = sgr_ ? cells(withoutcodes(text)) : cells(text);
      size_t room = right() > leftmargin_ ? right() - leftmargin_ : 0;
      size_t pad = w < room ? (align_ == 2 ? room - w : (room - w) / 2) : 0;
      out.truncate(linestart_);
      out.append(leftmargin_ + pad, ' ');
      out.append(text);
    }
    out.push('\n');
    started_ = true;
    lastblank_ = empty;
  }
  linestart_ = out.size();
  column_ = 0;
  pendingspace_ = false;
  runstart_ = kNoRun;
  if (out.size() >= kSpillAt) spill();
}

void Layout::blankline() {
  if (!started_ || lastblank_) return;
  out_.push('\n');
  linestart_ = out_.size();
  lastblank_ = true;
}

}  // namespace ipfdoc

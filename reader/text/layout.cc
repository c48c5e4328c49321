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

Layout::Layout(const ipf::Book& book, const Dictionary& words, size_t width)
    : book_(book),
      words_(words),
      slack_(words.size() == 0 || words.text.size() >= words.start.back() + Dictionary::kSlack),
      width_(std::max<size_t>(width, 10)) {
  wordcells_.reserve(words.size());
  for (size_t k = 0; k < words.size(); ++k) {
    std::string_view w = words.word(k);
    wordcells_.push_back(w.find('\n') == std::string_view::npos ? uint32_t(cells(w)) : kHoldsLf);
  }
}

void Layout::heading(uint32_t i, std::string& out) {
  out_.truncate(0);
  linestart_ = 0;
  column_ = leftmargin_ = rightmargin_ = 0;
  spacing_ = wrap_ = true;
  example_ = centre_ = pendingspace_ = false;
  started_ = lastblank_ = false;
  align_ = 0;
  shown_.assign(1, i);
  dest_ = &out;
  text(i);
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

// The text of heading i's sections, in the current state.
void Layout::text(uint32_t i) {
  ipf::Sections secs = book_.heading(i).sections;
  for (uint32_t k = 0; k < secs.count; ++k) {
    ipf::SectionReader r(book_.section(secs.number(book_, k)));
    spacing_ = true;
    section(r);
  }
}

// A link that opens by itself (0x05 with flag 0x40) shows its heading with
// the one that holds it, as the viewer opens its window: many references
// keep a topic's syntax and parameters in such headings. Each heading is
// shown once per heading laid out, and nesting stops at kAutoDepth.
void Layout::autolink(const ipf::Token& t) {
  constexpr size_t kAutoDepth = 4;
  if (t.size < 4 || !((t.data[2] | t.data[3] << 8) & 0x40)) return;
  uint32_t target = uint32_t(t.data[0] | t.data[1] << 8);
  if (target >= book_.headcount() || shown_.size() > kAutoDepth + 64 || depth_ >= kAutoDepth) return;
  for (uint32_t s : shown_)
    if (s == target) return;
  shown_.push_back(target);
  // The state of the heading that holds the link comes back afterwards.
  const size_t left = leftmargin_, right = rightmargin_;
  const bool spacing = spacing_, wrap = wrap_, example = example_;
  const uint8_t align = align_;
  endline();
  blankline();
  leftmargin_ = rightmargin_ = 0;
  wrap_ = true;
  example_ = false;
  align_ = 0;
  ++depth_;
  text(target);
  --depth_;
  endline();
  blankline();
  leftmargin_ = left;
  rightmargin_ = right;
  spacing_ = spacing;
  wrap_ = wrap;
  example_ = example;
  align_ = align;
}

void Layout::section(ipf::SectionReader& r) {
  for (ipf::Token t = r.next(); t.kind != ipf::Token::End; t = r.next()) {
    switch (t.kind) {
      case ipf::Token::Word:
        if (t.known && t.word < words_.size())
          word(words_.word(t.word), wordcells_[t.word]);
        else
          word(std::string(), 0);
        break;
      case ipf::Token::Blank:
        blanks(spacing_ && !example_ ? 2 : 1);
        break;
      case ipf::Token::SpacingToggle:
        spacing_ = !spacing_;
        break;
      case ipf::Token::Centre:
        centre_ = true;
        break;
      case ipf::Token::LineBreak:
        if (!wrap_ || column_ > 0) endline();
        spacing_ = true;
        centre_ = false;
        break;
      case ipf::Token::ParagraphBreak:
        endline();
        blankline();
        spacing_ = true;
        centre_ = false;
        break;
      case ipf::Token::Escape:
        escape(t);
        break;
      case ipf::Token::End:
        break;
    }
  }
}

void Layout::word(std::string_view text, size_t w) {
  // A line never runs past a megabyte, which only words glued to one
  // another without end make (the width is at most 100,000 cells).
  constexpr size_t kLongestLine = size_t(1) << 20;
  if (out_.size() - linestart_ >= kLongestLine) newline();
  size_t sep = pendingspace_ ? 1 : 0;
  size_t width = w == kHoldsLf ? cells(text.substr(0, text.find('\n'))) : w;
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
      newline();
      sep = 0;
      if (!run.empty()) {
        padto(leftmargin_);
        runstart_ = out_.size();
        runcolumn_ = column_;
        out_.append(run);
        column_ += runwidth;
      }
    }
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
  }
  pendingspace_ = spacing_ && !example_;
  if (w != kHoldsLf) {
    if (slack_)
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
  column_ += cells(text.substr(from));
  pendingspace_ = spacing_ && !example_;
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

size_t Layout::margin(uint8_t stored) const {
  // Files of version 2 add one cell to every margin value.
  size_t m = book_.header().versionmajor >= 2 && stored > 0 ? stored - 1u : stored;
  return std::min(m, width_ / 2);
}

void Layout::escape(const ipf::Token& t) {
  uint8_t n = t.size ? t.data[0] : 0;
  switch (t.type) {
    case 0x02:  // left margin, no line break
      leftmargin_ = margin(n);
      keepapart();
      break;
    case 0x03:  // right margin
      rightmargin_ = std::min<size_t>(n, width_ / 2);
      break;
    case 0x11:  // left margin and a new line
      leftmargin_ = margin(n);
      newline();
      break;
    case 0x12:  // left margin; a new line only when the pen is past it
      leftmargin_ = margin(n);
      if (column_ > leftmargin_) newline();
      keepapart();
      break;
    case 0x1C:  // left margin at the pen
      leftmargin_ = std::min(column_ + (pendingspace_ ? 1 : 0), width_ / 2);
      break;
    case 0x1A:  // unwrapped lines
    case 0x0B:  // example
      if (column_ > 0) {
        endline();
        blankline();
      }
      wrap_ = false;
      example_ = t.type == 0x0B;
      align_ = t.type == 0x1A ? n : 0;
      break;
    case 0x1B:
    case 0x0C:
      if (column_ > 0) endline();
      wrap_ = true;
      example_ = false;
      align_ = 0;
      break;
    case 0x0E:
    case 0x0F: {
      if (t.type == 0x0F && (t.size < 6 || t.data[0] != 0)) break;
      const uint8_t* d = t.type == 0x0E ? t.data + 1 : t.data + 2;
      if (t.size < (t.type == 0x0E ? 5u : 6u)) break;
      uint64_t at = uint64_t(book_.header().imagebase) +
                    (uint32_t(d[0] | d[1] << 8 | d[2] << 16) | uint32_t(d[3]) << 24);
      const ipf::Bytes& f = book_.file();
      if (f.at(at) == 'B' && f.at(at + 1) == 'A') at += 14;
      uint32_t info = f.le32(at + 14), w = 0, h = 0;
      if (info == 12) {
        w = f.le16(at + 18);
        h = f.le16(at + 20);
      } else if (info >= 16) {
        w = f.le32(at + 18);
        h = f.le32(at + 22);
      }
      if (column_ > 0) endline();
      std::string placeholder =
          w && h ? "[picture " + std::to_string(w) + "×" + std::to_string(h) + "]" : "[picture]";
      out_.append(placeholder);
      column_ = cells(placeholder);
      endline();
      break;
    }
    case 0x05:
      autolink(t);
      break;
    default:  // emphasis, colours, fonts, other links: the text shows as it is
      break;
  }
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
  bool empty = out.size() == linestart_;
  if (!empty || (!wrap_ && started_)) {
    if (!empty && (centre_ || align_ == 4 || align_ == 2)) {
      size_t first = linestart_;
      while (out.data()[first] == ' ') ++first;
      std::string text(out.data() + first, out.size() - first);
      size_t w = cells(text), room = right() > leftmargin_ ? right() - leftmargin_ : 0;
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

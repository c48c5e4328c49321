#include "reader/html/htmllayout.h"

#include <algorithm>

#include "reader/fold.h"
#include "reader/text/layout.h"
#include "reader/panels.h"
#include "reader/picture.h"

namespace ipfdoc {

namespace {

bool ismonospace(const std::string& face) {
  std::string f = asciilower(face);
  return f.find("courier") != std::string::npos || f.find("monospace") != std::string::npos;
}

std::string ch(size_t n) { return std::to_string(n) + "ch"; }

}  // namespace

std::string htmlescape(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        // C0 controls are not characters of an HTML or XML document.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n') out += c;
    }
  }
  return out;
}

HtmlLayout::HtmlLayout(const ipf::Book& book, const std::vector<std::string>& words,
                       const HtmlTargets& targets)
    : book_(book), targets_(targets) {
  html_.reserve(words.size());
  cells_.reserve(words.size());
  for (const std::string& w : words) {
    html_.push_back(htmlescape(w));
    cells_.push_back(uint32_t(cells(w)));
  }
  for (const ipf::Font& f : book.fonts()) monofont_.push_back(ismonospace(f.name));
}

void HtmlLayout::heading(uint32_t i, std::string& out) {
  out_ = &out;
  open_ = false;
  reset();
  shown_.assign(1, i);
  sections(i);
  closeblock();
}

// The state a heading's text starts in.
void HtmlLayout::reset() {
  gap_ = centre_ = false;
  margin_ = 0;
  pre_ = Pre::None;
  align_ = style_ = 0;
  mono_ = false;
  href_.clear();
  linknote_.clear();
}

// The text of heading i's sections, in the current state.
void HtmlLayout::sections(uint32_t i) {
  ipf::Sections secs = book_.heading(i).sections;
  for (uint32_t k = 0; k < secs.count; ++k) {
    ipf::SectionReader r(book_.section(secs.number(book_, k)));
    spacing_ = true;
    section(r);
    href_.clear();  // a link ends with its section at the latest
  }
}

// A link that opens by itself (0x05 with flag 0x40) has no text: the viewer
// opens its heading's window with the one that holds it, and reference
// books keep a topic's syntax and parameters there. Its text is shown in
// place under its title, which links to its page, once per heading laid
// out and at most kAutoDepth deep; past that it is a link.
void HtmlLayout::autolink(uint32_t target) {
  constexpr size_t kAutoDepth = 4;
  std::string href = targets_.heading(target);
  if (href.empty()) return;
  closeblock();
  bool shown = false;
  for (uint32_t s : shown_) shown = shown || s == target;
  const std::string title = "<a href=\"" + href + "\">" + htmlescape(targets_.title(target)) + "</a>";
  if (shown || depth_ >= kAutoDepth || shown_.size() > 64) {
    *out_ += "<div class=\"p g auto\">" + title + "</div>\n";
    return;
  }
  shown_.push_back(target);
  // The state of the heading that holds the link comes back afterwards.
  const size_t margin = margin_;
  const bool spacing = spacing_, mono = mono_;
  const Pre pre = pre_;
  const uint8_t align = align_, style = style_;
  const std::string href0 = href_, note = linknote_;
  reset();
  *out_ += "<div class=\"opened\">\n<p class=\"opened\">" + title + "</p>\n";
  ++depth_;
  sections(target);
  --depth_;
  closeblock();
  *out_ += "</div>\n";
  margin_ = margin;
  spacing_ = spacing;
  mono_ = mono;
  pre_ = pre;
  align_ = align;
  style_ = style;
  href_ = href0;
  linknote_ = note;
  gap_ = true;
}

void HtmlLayout::section(ipf::SectionReader& r) {
  for (ipf::Token t = r.next(); t.kind != ipf::Token::End; t = r.next()) {
    switch (t.kind) {
      case ipf::Token::Word: {
        if (!t.known || t.word >= html_.size()) break;
        const std::string& w = html_[t.word];
        size_t lf = w.find('\n');
        if (lf == std::string::npos) {
          text(w, cells_[t.word]);
          break;
        }
        // A word that holds a LF: the line ends there.
        size_t from = 0;
        for (; lf != std::string::npos; from = lf + 1, lf = w.find('\n', from)) {
          text(w.substr(from, lf - from), lf - from);
          endline();
        }
        text(w.substr(from), w.size() - from);
        break;
      }
      case ipf::Token::Blank:
        space(spacing_ && pre_ != Pre::Example ? 2 : 1);
        break;
      case ipf::Token::SpacingToggle:
        spacing_ = !spacing_;
        break;
      case ipf::Token::Centre:
        if (pre_ == Pre::None) {
          if (open_) closeblock();
          centre_ = true;
        }
        break;
      case ipf::Token::LineBreak:
        if (pre_ != Pre::None || column_ > first_) endline();
        spacing_ = true;
        centre_ = false;
        break;
      case ipf::Token::ParagraphBreak:
        if (pre_ != Pre::None) {
          // A blank line inside the block.
          if (open_ && !block_.empty()) {
            closeinline();
            while (block_.size() < 2 || block_.compare(block_.size() - 2, 2, "\n\n") != 0) block_ += '\n';
            column_ = 0;
          }
        } else {
          closeblock();
          gap_ = true;
        }
        spacing_ = true;
        centre_ = false;
        pendingspace_ = false;
        break;
      case ipf::Token::Escape:
        escape(t);
        break;
      case ipf::Token::End:
        break;
    }
  }
}

void HtmlLayout::text(const std::string& html, size_t w) {
  // A block that no book writes by hand, grown past kSpillAt from a
  // heading's expansion, goes on in a block of its own, so that what is
  // held stays bounded.
  if (open_ && block_.size() >= kSpillAt) closeblock();
  openblock();
  if (pendingspace_ && !block_.empty()) {
    // The blank belongs to neither side of a change of link or emphasis.
    if (!sameinline()) closeinline();
    block_ += ' ';
    ++column_;
  }
  syncinline();
  hang_ = nexthang_;
  block_ += html;
  column_ += w;
  pendingspace_ = spacing_ && pre_ != Pre::Example;
}

void HtmlLayout::space(size_t n) {
  n += pendingspace_ ? 1 : 0;
  pendingspace_ = false;
  if (pre_ == Pre::None) {
    // White space in a flowing line shows as one blank.
    if (open_ && !block_.empty() && block_.back() != ' ') block_ += ' ';
    column_ += n;
    return;
  }
  openblock();
  block_.append(n, ' ');
  column_ += n;
}

void HtmlLayout::openblock() {
  if (open_) return;
  open_ = true;
  block_.clear();
  first_ = hang_ = nexthang_ = column_ = pre_ == Pre::None ? margin_ : 0;
}

void HtmlLayout::closeblock() {
  closeinline();
  if (!open_) return;
  open_ = false;
  pendingspace_ = false;
  while (!block_.empty() && (block_.back() == ' ' || block_.back() == '\n')) block_.pop_back();
  if (block_.empty()) return;
  std::string& out = *out_;
  if (pre_ == Pre::Example) {
    out += "<pre class=\"x\" style=\"margin-inline-start:" + ch(margin_) + "\">";
    out += block_;
    out += "</pre>\n";
  } else if (pre_ == Pre::Lines) {
    const char* align = align_ == 4 ? ";text-align:center" : align_ == 2 ? ";text-align:right" : "";
    out += "<pre class=\"u\" style=\"margin-inline-start:" + ch(margin_) + align + "\">";
    out += block_;
    out += "</pre>\n";
  } else {
    out += "<div class=\"p";
    if (gap_) out += " g";
    if (centre_) out += " c";
    out += "\"";
    if (hang_ || first_) {
      out += " style=\"padding-inline-start:" + ch(hang_);
      if (first_ != hang_)
        out += ";text-indent:" + (first_ < hang_ ? "-" + ch(hang_ - first_) : ch(first_ - hang_));
      out += "\"";
    }
    out += ">";
    out += block_;
    out += "</div>\n";
  }
  gap_ = false;
  block_.clear();
  if (spill_ && out.size() >= kSpillAt) spill_(out);
}

void HtmlLayout::endline() {
  if (pre_ == Pre::None) {
    closeblock();
    return;
  }
  openblock();
  closeinline();
  block_ += '\n';
  column_ = 0;
  pendingspace_ = false;
}

// The left margin := m. Left of the pen's column the text so far becomes a
// column of that width and the block's other lines hang at m; past the pen
// the block goes on (or, with `newline`, a new one starts at m).
void HtmlLayout::setmargin(size_t m, bool newline) {
  margin_ = m;
  if (pre_ != Pre::None) return;
  if (!open_ || block_.empty()) {
    if (open_) first_ = hang_ = nexthang_ = column_ = m;
    return;
  }
  size_t pen = column_ + (pendingspace_ ? 1 : 0);
  // A margin right where a word ends (a list's bullet and a margin of one
  // cell) keeps a blank between them, as the text layout does.
  bool apart = m > 0 && pen == m && !pendingspace_;
  if (pen > m) {
    // A block wraps all its lines at one margin: m once text follows the
    // escape. A block that ends here, as a definition's paragraph does
    // before the margin put back for the next term, keeps the margin its
    // lines were laid out at.
    if (newline)
      closeblock();
    else
      nexthang_ = m;
    return;
  }
  closeinline();
  if (m > first_)
    block_ = "<span class=\"col\" style=\"min-width:" + ch(m - first_) + "\">" + block_ + "</span>";
  hang_ = nexthang_ = column_ = m;
  pendingspace_ = apart;
}

size_t HtmlLayout::margin(uint8_t stored) const {
  // Files of version 2 add one cell to every margin value.
  return book_.header().versionmajor >= 2 && stored > 0 ? stored - 1u : stored;
}

void HtmlLayout::escape(const ipf::Token& t) {
  uint8_t n = t.size ? t.data[0] : 0;
  Placement picture;
  if (pictureof(t, picture)) {
    std::string img = targets_.picture(picture.offset);
    if (picture.flags & 0x10) {
      text("<span class=\"pic\">" + img + "</span>", 1);
      return;
    }
    closeblock();
    const char* where = picture.flags & 0x04 ? "c" : picture.flags & 0x02 ? "r" : "l";
    *out_ += std::string("<div class=\"pic ") + where + "\">" + img + "</div>\n";
    return;
  }
  switch (t.type) {
    case 0x02:  // left margin, no line break
      setmargin(margin(n), false);
      break;
    case 0x11:  // left margin and a new line
      closeblock();
      margin_ = margin(n);
      break;
    case 0x12:  // left margin; a new line only when the pen is past it
      setmargin(margin(n), true);
      break;
    case 0x1C:  // left margin at the pen
      setmargin(open_ ? column_ + (pendingspace_ ? 1 : 0) : margin_, false);
      break;
    case 0x1A:    // unwrapped lines
    case 0x0B: {  // example
      bool content = open_ && !block_.empty();
      closeblock();
      gap_ = gap_ || content;
      pre_ = t.type == 0x0B ? Pre::Example : Pre::Lines;
      align_ = t.type == 0x1A ? n : 0;
      break;
    }
    case 0x1B:
    case 0x0C:
      closeblock();
      pre_ = Pre::None;
      align_ = 0;
      break;
    case 0x04:  // emphasis
      style_ = n & 7;
      break;
    case 0x19:  // a font of the font table; emphasis back to plain
      mono_ = n < monofont_.size() && monofont_[n];
      style_ = 0;
      break;
    case 0x05:
    case 0x07:
    case 0x1D:
    case 0x1E:
    case 0x1F:
    case 0x10:
      link(t);
      break;
    case 0x08:  // end of the link's text
      href_.clear();
      if (!linknote_.empty()) {
        pendingspace_ = true;
        text(linknote_, 0);
        linknote_.clear();
      }
      break;
    default:  // right margin, colours, hidden text, data: not shown
      break;
  }
}

void HtmlLayout::link(const ipf::Token& t) {
  const uint8_t* d = t.data;
  href_.clear();
  linknote_.clear();
  switch (t.type) {
    case 0x05:
    case 0x07: {
      if (t.size < 2) break;
      uint32_t target = uint32_t(d[0] | d[1] << 8);
      if (t.type == 0x05 && t.size >= 4 && ((d[2] | d[3] << 8) & 0x40)) {
        autolink(target);
        break;
      }
      href_ = targets_.heading(target);
      break;
    }
    case 0x1D:
    case 0x1E: {
      if (t.size < 2) break;
      int64_t target = panelheading(book_, uint16_t(d[0] | d[1] << 8));
      if (target >= 0) href_ = targets_.heading(uint32_t(target));
      break;
    }
    case 0x1F: {
      // u8 index in the external-book table, u8 length, the id.
      if (t.size < 2) break;
      std::string id(reinterpret_cast<const char*>(d + 2), std::min<size_t>(d[1], t.size - 2));
      std::string name;
      targets_.external(d[0], id, href_, name);
      if (href_.empty() && !name.empty())
        linknote_ = "<span class=\"book\">(" + htmlescape(name) + ")</span>";
      break;
    }
    default:  // a launch link: its text, never run
      break;
  }
}

bool HtmlLayout::sameinline() const {
  const bool mono = mono_ && pre_ != Pre::Example;  // an example is monospace already
  return openhref_ == href_ && openmono_ == mono && openstyle_ == style_;
}

void HtmlLayout::syncinline() {
  if (sameinline()) return;
  const bool mono = mono_ && pre_ != Pre::Example;
  closeinline();
  std::string& b = block_;
  if (!href_.empty()) b += "<a href=\"" + href_ + "\">";
  if (mono) b += "<code>";
  if (style_ & 2) b += "<b>";
  if (style_ & 1) b += "<i>";
  if (style_ & 4) b += "<u>";
  openhref_ = href_;
  openmono_ = mono;
  openstyle_ = style_;
}

void HtmlLayout::closeinline() {
  std::string& b = block_;
  if (openstyle_ & 4) b += "</u>";
  if (openstyle_ & 1) b += "</i>";
  if (openstyle_ & 2) b += "</b>";
  if (openmono_) b += "</code>";
  if (!openhref_.empty()) b += "</a>";
  openhref_.clear();
  openmono_ = false;
  openstyle_ = 0;
}

}  // namespace ipfdoc

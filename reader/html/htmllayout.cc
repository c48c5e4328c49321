#include "reader/html/htmllayout.h"

#include <algorithm>

#include "reader/fold.h"
#include "reader/text/layout.h"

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
    : reader_(book), targets_(targets) {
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
  heading_ = i;
  open_ = false;
  reset();
  opened_.clear();
  reader_.heading(i, *this);
  closeblock();
}

// The state a heading's text starts in.
void HtmlLayout::reset() {
  gap_ = centre_ = false;
  margin_ = right_ = 0;
  pre_ = Pre::None;
  align_ = style_ = fg_ = bg_ = emcolour_ = 0;
  mono_ = hide_ = false;
  href_.clear();
  linknote_.clear();
  linktitle_ = UINT32_MAX;
}

std::string HtmlLayout::titlelink(uint32_t target) const {
  std::string href = targets_.heading(target);
  std::string title = htmlescape(targets_.title(target));
  return href.empty() ? title : "<a href=\"" + href + "\">" + title + "</a>";
}

// The heading of a link that opens by itself (0x05 with flag 0x40) is
// shown in place under its title, which links to its page; one shown
// already, or past the depth, is a link.
void HtmlLayout::openskipped(uint32_t target) {
  if (targets_.heading(target).empty()) return;
  closeblock();
  *out_ += "<div class=\"p g auto\">" + titlelink(target) + "</div>\n";
}

void HtmlLayout::openstart(uint32_t target) {
  closeblock();
  opened_.push_back(Saved{margin_, right_, mono_, hide_, pre_, align_, style_, fg_, bg_, emcolour_, href_,
                          linknote_, linktitle_});
  reset();
  *out_ += "<div class=\"opened\">\n<p class=\"opened\">" + titlelink(target) + "</p>\n";
}

void HtmlLayout::openend(uint32_t) {
  closeblock();
  *out_ += "</div>\n";
  if (opened_.empty()) return;
  const Saved s = opened_.back();
  opened_.pop_back();
  margin_ = s.margin;
  right_ = s.right;
  mono_ = s.mono;
  hide_ = s.hide;
  pre_ = s.pre;
  align_ = s.align;
  style_ = s.style;
  fg_ = s.fg;
  bg_ = s.bg;
  emcolour_ = s.emcolour;
  href_ = s.href;
  linknote_ = s.note;
  linktitle_ = s.linktitle;
  gap_ = true;
}

void HtmlLayout::word(uint32_t w, bool known, bool space) {
  if (!known || w >= html_.size()) {
    // A word the book does not hold keeps the white space around it.
    pendingspace_ = pendingspace_ || space;
    return;
  }
  const std::string& s = html_[w];
  size_t lf = s.find('\n');
  if (lf == std::string::npos) {
    text(s, cells_[w], space);
    return;
  }
  // A word that holds a LF: the line ends there.
  size_t from = 0;
  for (; lf != std::string::npos; from = lf + 1, lf = s.find('\n', from)) {
    text(s.substr(from, lf - from), lf - from, space);
    endline();
  }
  text(s.substr(from), s.size() - from, space);
}

void HtmlLayout::blanks(size_t n) {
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

void HtmlLayout::centre() {
  if (pre_ != Pre::None) return;
  if (open_) closeblock();
  centre_ = true;
}

void HtmlLayout::linebreak() {
  if (pre_ != Pre::None || column_ > first_) endline();
  centre_ = false;
}

void HtmlLayout::paragraph() {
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
  centre_ = false;
  pendingspace_ = false;
}

void HtmlLayout::text(const std::string& html, size_t w, bool space) {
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
  pendingspace_ = space;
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
  const std::string right = right_ ? ";margin-inline-end:" + ch(right_) : "";
  if (pre_ == Pre::Example) {
    out += "<pre class=\"x\" style=\"margin-inline-start:" + ch(margin_) + right + "\">";
    out += block_;
    out += "</pre>\n";
  } else if (pre_ == Pre::Lines) {
    const char* align = align_ == 4 ? ";text-align:center" : align_ == 2 ? ";text-align:right" : "";
    out += "<pre class=\"u\" style=\"margin-inline-start:" + ch(margin_) + right + align + "\">";
    out += block_;
    out += "</pre>\n";
  } else {
    out += "<div class=\"p";
    if (gap_) out += " g";
    if (centre_) out += " c";
    out += "\"";
    if (hang_ || first_ || right_) {
      out += " style=\"padding-inline-start:" + ch(hang_);
      if (first_ != hang_)
        out += ";text-indent:" + (first_ < hang_ ? "-" + ch(hang_ - first_) : ch(first_ - hang_));
      out += right + "\"";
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

void HtmlLayout::margin(Margin kind, size_t cells) {
  switch (kind) {
    case Margin::Left:
      setmargin(cells, false);
      break;
    case Margin::LeftLine:
      closeblock();
      margin_ = cells;
      break;
    case Margin::LeftIfPast:
      setmargin(cells, true);
      break;
    case Margin::AtPen:
      setmargin(open_ ? column_ + (pendingspace_ ? 1 : 0) : margin_, false);
      break;
  }
}

void HtmlLayout::rightmargin(size_t cells) {
  if (cells == right_) return;
  closeblock();
  right_ = cells;
}

void HtmlLayout::block(Block kind, uint8_t align) {
  if (kind == Block::Flow) {
    closeblock();
    pre_ = Pre::None;
    align_ = 0;
    return;
  }
  bool content = open_ && !block_.empty();
  closeblock();
  gap_ = gap_ || content;
  pre_ = kind == Block::Example ? Pre::Example : Pre::Lines;
  align_ = kind == Block::Lines ? align : 0;
}

void HtmlLayout::emphasis(uint8_t style) { style_ = style; }

void HtmlLayout::font(uint8_t index) {
  mono_ = index < monofont_.size() && monofont_[index];
  style_ = 0;
}

void HtmlLayout::colour(uint8_t which, uint8_t index) {
  (which == 0x13 ? fg_ : which == 0x14 ? bg_ : emcolour_) = index;
}

void HtmlLayout::hidden(bool start) { hide_ = start; }

void HtmlLayout::appwindow(const std::string& object, const std::string& module) {
  closeblock();
  std::string note = "A window that the application draws";
  if (!object.empty()) note += ": " + object + (module.empty() ? "" : " in " + module);
  *out_ += "<div class=\"p g appwindow\">" + htmlescape(note) + "</div>\n";
}

void HtmlLayout::linkstart(const Link& link) {
  href_.clear();
  linknote_.clear();
  linktitle_ = UINT32_MAX;
  if (link.resolved()) {
    href_ = targets_.heading(link.heading);
    linktitle_ = link.heading;
  } else if (link.kind == Link::External) {
    std::string name;
    targets_.external(link.book, link.id, href_, name);
    if (href_.empty() && !name.empty()) linknote_ = "<span class=\"book\">(" + htmlescape(name) + ")</span>";
  }
}

void HtmlLayout::linkend() {
  href_.clear();
  linktitle_ = UINT32_MAX;
  if (!linknote_.empty()) {
    pendingspace_ = true;
    text(linknote_, 0, true);
    linknote_.clear();
  }
}

void HtmlLayout::picture(const PicturePlace& p, const Link&) {
  // What the picture stands for: the heading it leads to, else the one it
  // stands in.
  std::string alt = targets_.title(linktitle_ != UINT32_MAX ? linktitle_ : heading_);
  const size_t number = alt.find("  ");  // the title without its number
  if (number != std::string::npos) alt.erase(0, number + 2);
  std::string img = targets_.picture(p.offset, alt.empty() ? "picture" : alt);
  if (p.runin()) {
    text("<span class=\"pic\">" + img + "</span>", 1, true);
    return;
  }
  if (!href_.empty()) img = "<a href=\"" + href_ + "\">" + img + "</a>";
  closeblock();
  const char* where = p.centred() ? "c" : p.right() ? "r" : "l";
  *out_ += std::string("<div class=\"pic ") + where + "\">" + img + "</div>\n";
}

// The classes of the <span> that the colours and hidden text want, empty
// for none.
static std::string spanclasses(uint8_t fg, uint8_t bg, uint8_t em, bool hide) {
  std::string c;
  if (fg) c += std::string(" fg-") + colourname(fg);
  if (em && !fg) c += std::string(" fg-") + colourname(em);
  if (bg) c += std::string(" bg-") + colourname(bg);
  if (hide) c += " hide";
  return c.empty() ? c : c.substr(1);
}

bool HtmlLayout::sameinline() const {
  const bool mono = mono_ && pre_ != Pre::Example;  // an example is monospace already
  return openhref_ == href_ && openmono_ == mono && openstyle_ == style_ &&
         openspan_ == spanclasses(fg_, bg_, emcolour_, hide_);
}

void HtmlLayout::syncinline() {
  if (sameinline()) return;
  const bool mono = mono_ && pre_ != Pre::Example;
  closeinline();
  std::string& b = block_;
  const std::string span = spanclasses(fg_, bg_, emcolour_, hide_);
  if (!href_.empty()) b += "<a href=\"" + href_ + "\">";
  if (!span.empty()) {
    b += "<span class=\"" + span + "\"";
    if (hide_) b += " title=\"Shown when the application asks for it\"";
    b += ">";
  }
  if (mono) b += "<code>";
  if (style_ & 2) b += "<b>";
  if (style_ & 1) b += "<i>";
  if (style_ & 4) b += "<u>";
  openhref_ = href_;
  openmono_ = mono;
  openstyle_ = style_;
  openspan_ = span;
}

void HtmlLayout::closeinline() {
  std::string& b = block_;
  if (openstyle_ & 4) b += "</u>";
  if (openstyle_ & 1) b += "</i>";
  if (openstyle_ & 2) b += "</b>";
  if (openmono_) b += "</code>";
  if (!openspan_.empty()) b += "</span>";
  if (!openhref_.empty()) b += "</a>";
  openhref_.clear();
  openmono_ = false;
  openstyle_ = 0;
  openspan_.clear();
}

}  // namespace ipfdoc

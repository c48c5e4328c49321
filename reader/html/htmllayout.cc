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

// A length of n character cells. The stylesheet sets the cell (--u): a
// full character on wide screens, less on narrow ones, where the book's
// nested margins would leave its text a few characters.
std::string ch(size_t n) { return "calc(" + std::to_string(n) + "*var(--u))"; }

// The width in cells from which a column holds terms rather than a
// list's bullets or numbers.
constexpr size_t kTermColumn = 8;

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
  s_ = State();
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
  opened_.push_back(s_);
  reset();
  *out_ += "<div class=\"opened\">\n<p class=\"opened\">" + titlelink(target) + "</p>\n";
}

void HtmlLayout::openend(uint32_t) {
  closeblock();
  *out_ += "</div>\n";
  if (opened_.empty()) return;
  s_ = opened_.back();
  opened_.pop_back();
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
  if (s_.pre == Pre::None) {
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
  if (s_.pre != Pre::None) return;
  if (open_) closeblock();
  centre_ = true;
}

void HtmlLayout::linebreak() {
  if (s_.pre != Pre::None || column_ > first_) endline();
  centre_ = false;
}

void HtmlLayout::paragraph() {
  if (s_.pre != Pre::None) {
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
  first_ = hang_ = nexthang_ = column_ = s_.pre == Pre::None ? s_.margin : 0;
}

void HtmlLayout::closeblock() {
  closeinline();
  if (!open_) return;
  open_ = false;
  pendingspace_ = false;
  while (!block_.empty() && (block_.back() == ' ' || block_.back() == '\n')) block_.pop_back();
  if (block_.empty()) return;
  std::string& out = *out_;
  const std::string right = s_.right ? ";margin-inline-end:" + ch(s_.right) : "";
  if (s_.pre != Pre::None) {
    std::string style = s_.margin ? ";margin-inline-start:" + ch(s_.margin) : "";
    style += right;
    if (s_.pre == Pre::Lines)
      style += s_.align == 4 ? ";text-align:center" : s_.align == 2 ? ";text-align:right" : "";
    out += s_.pre == Pre::Example ? "<pre class=\"x\"" : "<pre class=\"u\"";
    if (!style.empty()) out += " style=\"" + style.substr(1) + "\"";
    out += ">";
    out += block_;
    out += "</pre>\n";
  } else {
    out += "<div class=\"p";
    if (gap_) out += " g";
    if (centre_) out += " c";
    out += "\"";
    std::string style;
    if (hang_ || first_) style += ";padding-inline-start:" + ch(hang_);
    if (first_ != hang_)
      style += ";text-indent:" + (first_ < hang_ ? "calc(-" + std::to_string(hang_ - first_) + "*var(--u))"
                                                 : ch(first_ - hang_));
    style += right;
    if (!style.empty()) out += " style=\"" + style.substr(1) + "\"";
    out += ">";
    out += block_;
    out += "</div>\n";
  }
  gap_ = false;
  block_.clear();
  if (spill_ && out.size() >= kSpillAt) spill_(out);
}

void HtmlLayout::endline() {
  if (s_.pre == Pre::None) {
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
  s_.margin = m;
  if (s_.pre != Pre::None) return;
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
    // A column of terms (a definition list's) is "col t": on a narrow
    // screen its terms stand above their text.
    block_ = std::string("<span class=\"") + (m - first_ >= kTermColumn ? "col t" : "col") +
             "\" style=\"min-width:" + ch(m - first_) + "\">" + block_ + "</span>";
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
      s_.margin = cells;
      break;
    case Margin::LeftIfPast:
      setmargin(cells, true);
      break;
    case Margin::AtPen:
      setmargin(open_ ? column_ + (pendingspace_ ? 1 : 0) : s_.margin, false);
      break;
  }
}

void HtmlLayout::rightmargin(size_t cells) {
  if (cells == s_.right) return;
  closeblock();
  s_.right = cells;
}

void HtmlLayout::block(Block kind, uint8_t align) {
  if (kind == Block::Flow) {
    closeblock();
    s_.pre = Pre::None;
    s_.align = 0;
    return;
  }
  bool content = open_ && !block_.empty();
  closeblock();
  gap_ = gap_ || content;
  s_.pre = kind == Block::Example ? Pre::Example : Pre::Lines;
  s_.align = kind == Block::Lines ? align : 0;
}

void HtmlLayout::emphasis(uint8_t style) { s_.style = style; }

void HtmlLayout::font(uint8_t index) {
  s_.mono = index < monofont_.size() && monofont_[index];
  s_.style = 0;
}

void HtmlLayout::colour(uint8_t which, uint8_t index) {
  (which == 0x13 ? s_.fg : which == 0x14 ? s_.bg : s_.emcolour) = index;
}

// Text that the viewer shows only when the application asks for it: dimmed,
// and marked once as the text layout marks it.
void HtmlLayout::hidden(bool start) {
  if (start) {
    s_.hide = true;
    text("[hidden text:", 13, true);
    return;
  }
  pendingspace_ = false;
  text("]", 1, true);
  s_.hide = false;
}

void HtmlLayout::appwindow(const std::string& object, const std::string& module) {
  closeblock();
  std::string note = "Here the application that shows this help draws a window of its own";
  if (!object.empty()) note += " (" + object + (module.empty() ? "" : " in " + module) + ")";
  note += "; what it shows is not in the book.";
  *out_ += "<div class=\"p g appwindow\">" + htmlescape(note) + "</div>\n";
}

void HtmlLayout::linkstart(const Link& link) {
  s_.href.clear();
  s_.popup.clear();
  s_.linknote.clear();
  s_.linktitle = UINT32_MAX;
  if (link.resolved()) {
    s_.href = targets_.heading(link.heading);
    if (targets_.popup && !s_.href.empty()) s_.popup = targets_.popup(link.heading);
    s_.linktitle = link.heading;
  } else if (link.kind == Link::External) {
    std::string name;
    targets_.external(link.book, link.id, s_.href, name);
    if (s_.href.empty() && !name.empty())
      s_.linknote = "<span class=\"book\">(" + htmlescape(name) + ")</span>";
  }
}

void HtmlLayout::linkend() {
  s_.href.clear();
  s_.popup.clear();
  s_.linktitle = UINT32_MAX;
  if (!s_.linknote.empty()) {
    pendingspace_ = true;
    text(s_.linknote, 0, true);
    s_.linknote.clear();
  }
}

void HtmlLayout::picture(const PicturePlace& p, const Link&) {
  // What the picture stands for: the heading it leads to, else the one it
  // stands in.
  std::string alt = targets_.title(s_.linktitle != UINT32_MAX ? s_.linktitle : heading_);
  const size_t number = alt.find("  ");  // the title without its number
  if (number != std::string::npos) alt.erase(0, number + 2);
  std::string img = targets_.picture(p.offset, alt.empty() ? "picture" : alt);
  if (p.runin()) {
    text("<span class=\"pic\">" + img + "</span>", 1, true);
    return;
  }
  if (!s_.href.empty()) img = "<a href=\"" + s_.href + "\">" + img + "</a>";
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
  const bool mono = s_.mono && s_.pre != Pre::Example;  // an example is monospace already
  return openhref_ == s_.href && openpopup_ == s_.popup && openmono_ == mono && openstyle_ == s_.style &&
         openspan_ == spanclasses(s_.fg, s_.bg, s_.emcolour, s_.hide);
}

void HtmlLayout::syncinline() {
  if (sameinline()) return;
  const bool mono = s_.mono && s_.pre != Pre::Example;
  closeinline();
  std::string& b = block_;
  const std::string span = spanclasses(s_.fg, s_.bg, s_.emcolour, s_.hide);
  // A button that opens the text in place, where the browser can; the
  // page of its own stays for links from elsewhere.
  if (!s_.popup.empty() && targets_.noterefs)
    b += "<a epub:type=\"noteref\" href=\"#" + s_.popup + "\">";
  else if (!s_.popup.empty())
    b += "<button type=\"button\" class=\"fn\" popovertarget=\"" + s_.popup + "\">";
  else if (!s_.href.empty())
    b += "<a href=\"" + s_.href + "\">";
  if (!span.empty()) {
    b += "<span class=\"" + span + "\"";
    if (s_.hide) b += " title=\"Shown when the application asks for it\"";
    b += ">";
  }
  if (mono) b += "<code>";
  if (s_.style & 2) b += "<b>";
  if (s_.style & 1) b += "<i>";
  if (s_.style & 4) b += "<u>";
  openhref_ = s_.href;
  openpopup_ = s_.popup;
  openmono_ = mono;
  openstyle_ = s_.style;
  openspan_ = span;
}

void HtmlLayout::closeinline() {
  std::string& b = block_;
  if (openstyle_ & 4) b += "</u>";
  if (openstyle_ & 1) b += "</i>";
  if (openstyle_ & 2) b += "</b>";
  if (openmono_) b += "</code>";
  if (!openspan_.empty()) b += "</span>";
  if (!openpopup_.empty() && !targets_.noterefs)
    b += "</button>";
  else if (!openhref_.empty())
    b += "</a>";
  openhref_.clear();
  openpopup_.clear();
  openmono_ = false;
  openstyle_ = 0;
  openspan_.clear();
}

}  // namespace ipfdoc

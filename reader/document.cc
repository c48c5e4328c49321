#include "reader/document.h"

#include <algorithm>
#include <cstring>

#include "reader/panels.h"
#include "reader/picture.h"

namespace ipfdoc {

const char* colourname(uint8_t index) {
  static const char* const kNames[16] = {
      "default",  "blue",     "red",     "pink",     "green",     "cyan",     "yellow", "neutral",
      "darkgray", "darkblue", "darkred", "darkpink", "darkgreen", "darkcyan", "brown",  "palegray"};
  return kNames[index & 15];
}

namespace {

// The size a picture's header gives, through the optional array header;
// 0 × 0 when it cannot be read.
void picturesize(const ipf::Book& book, PicturePlace& p) {
  const ipf::Bytes& f = book.file();
  uint64_t at = uint64_t(book.header().imagebase) + p.offset;
  if (f.at(at) == 'B' && f.at(at + 1) == 'A') at += 14;
  uint32_t info = f.le32(at + 14);
  if (info == 12) {
    p.width = f.le16(at + 18);
    p.height = f.le16(at + 20);
  } else if (info >= 16) {
    p.width = f.le32(at + 18);
    p.height = f.le32(at + 22);
  }
}

// A string of the escape's data that starts with its length byte, which
// counts itself; `at` moves past it. Empty when it runs past the data.
std::string counted(const ipf::Token& t, size_t& at) {
  if (at >= t.size || t.data[at] == 0) return std::string();
  size_t n = t.data[at];
  if (at + n > t.size) {
    at = t.size;
    return std::string();
  }
  // An entry point's and a module's names are ASCII; anything else shows
  // as '?', so that no byte of the book reaches a terminal as a control.
  std::string s;
  for (size_t k = at + 1; k < at + n; ++k) s += t.data[k] >= 0x20 && t.data[k] < 0x7F ? char(t.data[k]) : '?';
  at += n;
  return s;
}

// A reader that only notes the headings that automatic links open.
class Openings : public DocSink {
 public:
  std::vector<uint32_t> targets;

 private:
  void word(uint32_t, bool, bool) override {}
  void blanks(size_t) override {}
  void linebreak() override {}
  void paragraph() override {}
  void centre() override {}
  void margin(Margin, size_t) override {}
  void rightmargin(size_t) override {}
  void block(Block, uint8_t) override {}
  void picture(const PicturePlace&, const Link&) override {}
  void appwindow(const std::string&, const std::string&) override {}
  void openstart(uint32_t target) override { targets.push_back(target); }
};

}  // namespace

void DocReader::heading(uint32_t i, DocSink& sink) {
  spacing_ = true;
  example_ = inlink_ = hidden_ = false;
  link_ = Link();
  shown_.assign(1, i);
  depth_ = 0;
  sections(i, sink);
  if (inlink_) sink.linkend();
  if (hidden_) sink.hidden(false);
  inlink_ = hidden_ = false;
}

void DocReader::sections(uint32_t i, DocSink& sink) {
  ipf::Sections secs = book_.heading(i).sections;
  const size_t count = book_.words().size();
  for (uint32_t k = 0; k < secs.count && !sink.stopped(); ++k) {
    ipf::SectionReader r(book_.section(secs.number(book_, k)));
    spacing_ = true;
    for (ipf::Token t = r.next(); t.kind != ipf::Token::End; t = r.next()) {
      switch (t.kind) {
        case ipf::Token::Word:
          sink.word(t.word, t.known && t.word < count, spacing_ && !example_);
          break;
        case ipf::Token::Blank:
          sink.blanks(spacing_ && !example_ ? 2 : 1);
          break;
        case ipf::Token::SpacingToggle:
          spacing_ = !spacing_;
          break;
        case ipf::Token::Centre:
          sink.centre();
          break;
        case ipf::Token::LineBreak:
          sink.linebreak();
          spacing_ = true;
          break;
        case ipf::Token::ParagraphBreak:
          sink.paragraph();
          spacing_ = true;
          break;
        case ipf::Token::Escape:
          escape(t, sink);
          break;
        case ipf::Token::End:
          break;
      }
    }
  }
}

size_t DocReader::margin(uint8_t stored) const {
  // Files of version 2 add one cell to every margin value.
  return book_.header().versionmajor >= 2 && stored > 0 ? stored - 1u : stored;
}

void DocReader::escape(const ipf::Token& t, DocSink& sink) {
  const uint8_t n = t.size ? t.data[0] : 0;
  Placement placed;
  if (pictureof(t, placed)) {
    PicturePlace p;
    p.offset = placed.offset;
    p.flags = placed.flags;
    picturesize(book_, p);
    sink.picture(p, inlink_ ? link_ : Link());
    return;
  }
  switch (t.type) {
    case 0x02:
      sink.margin(Margin::Left, margin(n));
      break;
    case 0x11:
      sink.margin(Margin::LeftLine, margin(n));
      break;
    case 0x12:
      sink.margin(Margin::LeftIfPast, margin(n));
      break;
    case 0x1C:
      sink.margin(Margin::AtPen, 0);
      break;
    case 0x03:
      sink.rightmargin(n);
      break;
    case 0x1A:
      example_ = false;
      sink.block(Block::Lines, n);
      break;
    case 0x0B:
      example_ = true;
      sink.block(Block::Example, 0);
      break;
    case 0x1B:
    case 0x0C:
      example_ = false;
      sink.block(Block::Flow, 0);
      break;
    case 0x04:
      sink.emphasis(n & 7);
      break;
    case 0x19:
      sink.font(n);
      break;
    case 0x0D:
    case 0x13:
    case 0x14:
      sink.colour(t.type, n < 16 ? n : 0);
      break;
    case 0x17:
    case 0x18:
      // Hidden text ends once, however the escapes pair.
      if ((t.type == 0x17) != hidden_) sink.hidden(t.type == 0x17);
      hidden_ = t.type == 0x17;
      break;
    case 0x21: {
      // Flags, the object's id, then its entry point's name and its
      // module's, each after a length byte that counts itself.
      size_t at = 4;
      std::string object = counted(t, at);
      std::string module = counted(t, at);
      sink.appwindow(object, module);
      break;
    }
    case 0x08:
      if (inlink_) sink.linkend();
      inlink_ = false;
      break;
    case 0x05:
    case 0x07:
    case 0x1D:
    case 0x1E:
    case 0x1F:
    case 0x10:
    case 0x16:
      link(t, sink);
      break;
    default:  // dynamic data and other escapes: nothing to show
      break;
  }
}

void DocReader::link(const ipf::Token& t, DocSink& sink) {
  const uint8_t* d = t.data;
  Link l;
  switch (t.type) {
    case 0x05:
    case 0x07: {
      if (t.size < 2) break;
      const uint32_t target = uint32_t(d[0] | d[1] << 8);
      if (t.type == 0x05 && t.size >= 4 && ((d[2] | d[3] << 8) & 0x40)) {
        // A link that opens by itself has no text.
        autoopen(target, sink);
        return;
      }
      if (target < book_.headcount()) {
        l.kind = t.type == 0x07 ? Link::Footnote : Link::Heading;
        l.heading = target;
      }
      break;
    }
    case 0x1D:
    case 0x1E: {
      if (t.size < 2) break;
      const int64_t target = panelheading(book_, uint16_t(d[0] | d[1] << 8));
      if (target >= 0 && uint64_t(target) < book_.headcount()) {
        l.kind = Link::Heading;
        l.heading = uint32_t(target);
      }
      break;
    }
    case 0x1F:
      // u8 index in the external-book table, u8 length, the id.
      if (t.size < 2) break;
      l.kind = Link::External;
      l.book = d[0];
      l.id.assign(reinterpret_cast<const char*>(d + 2), std::min<size_t>(d[1], t.size - 2));
      break;
    case 0x10:
      l.kind = Link::Launch;
      break;
    case 0x16:
      l.kind = Link::Inform;
      break;
    default:
      break;
  }
  if (inlink_) sink.linkend();
  link_ = l;
  inlink_ = true;
  sink.linkstart(link_);
}

// A link that opens by itself (0x05 with flag 0x40) opens its heading's
// window with the one that holds it: many references keep a topic's
// syntax and parameters in such headings, which are shown in place.
void DocReader::autoopen(uint32_t target, DocSink& sink) {
  if (target >= book_.headcount()) return;
  const bool shown = std::find(shown_.begin(), shown_.end(), target) != shown_.end();
  if (!openlinks_ || shown || depth_ >= kAutoDepth || shown_.size() > kAutoShown) {
    sink.openskipped(target);
    return;
  }
  shown_.push_back(target);
  const bool spacing = spacing_, example = example_, inlink = inlink_, hidden = hidden_;
  const Link link = link_;
  // The link's text and the hidden text go on after the opened heading,
  // which starts without them and ends its own.
  if (inlink_) sink.linkend();
  if (hidden_) sink.hidden(false);
  example_ = inlink_ = hidden_ = false;
  sink.openstart(target);
  ++depth_;
  sections(target, sink);
  --depth_;
  if (inlink_) sink.linkend();
  if (hidden_) sink.hidden(false);
  sink.openend(target);
  spacing_ = spacing;
  example_ = example;
  inlink_ = inlink;
  hidden_ = hidden;
  link_ = link;
  if (hidden_) sink.hidden(true);
  if (inlink_) sink.linkstart(link_);
}

std::vector<int64_t> shownunder(const ipf::Book& book) {
  std::vector<int64_t> under(book.headcount(), -1);
  // Only a heading with an automatic link is read: a pass over the codes
  // of each section once finds them.
  // Every code but an escape is one byte, so the next 0xFF byte starts
  // the next escape: memchr finds them, as fast as the bytes are read.
  std::vector<bool> opens(book.sectcount());
  for (uint32_t s = 0; s < opens.size(); ++s) {
    const ipf::SectionView v = book.section(s);
    const uint8_t* at = v.text;
    const uint8_t* const end = v.text + v.textsize;
    while (!opens[s] && at < end &&
           (at = static_cast<const uint8_t*>(std::memchr(at, 0xFF, size_t(end - at))))) {
      // 0xFF, a length byte that counts itself, the type, the data; the
      // section reader ends at an escape that runs past the text.
      if (end - at < 2 || size_t(end - at - 1) < at[1]) break;
      const size_t length = at[1];
      opens[s] = length >= 6 && at[2] == 0x05 && (at[5] & 0x40);
      at += 1 + length;
    }
  }
  DocReader reader(book);
  Openings openings;
  for (uint32_t i = 0; i < book.headcount(); ++i) {
    if (under[i] >= 0) continue;
    const ipf::Sections secs = book.heading(i).sections;
    bool any = false;
    for (uint32_t k = 0; k < secs.count && !any; ++k) {
      const uint32_t s = secs.number(book, k);
      any = s < opens.size() && opens[s];
    }
    if (!any) continue;
    openings.targets.clear();
    reader.heading(i, openings);
    for (uint32_t t : openings.targets)
      if (t > i && t < under.size() && under[t] < 0) under[t] = i;
  }
  return under;
}

}  // namespace ipfdoc

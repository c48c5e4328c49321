#include "render/decoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace ipf {

namespace {

// Room for the longest word, its blank, and the overrun of the 16-byte moves.
constexpr size_t kWordRoom = 256 + kWordSlack;

// A line longer than this writes what it can ahead of its end.
constexpr size_t kEarlyLine = size_t(1) << 20;

// Text codes below this are word codes.
constexpr uint32_t kWordCodes = 0xFA;

// The slot size of the codes that end a run of words; words are shorter.
constexpr uint32_t kStop = 256;

// What the blank of 0xFE is copied from.
const uint8_t kBlanks[kWordSlack] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                     ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// How much of a record's text the file holds: text past the end of the
// file is not decoded.
uint64_t textinfile(const Bytes& file, uint64_t record) {
  return record + 8 < file.size() ? file.size() - record - 8 : 0;
}

// Copies the bytes of a long word after its first kWordSlack.
[[gnu::noinline]] void copyrest(char* to, const uint8_t* from, size_t n) {
  for (size_t k = kWordSlack; k < n; k += kWordSlack) std::memcpy(to + k, from + k, kWordSlack);
}

}  // namespace

Decoder::Decoder(State& st, OutFile& out, int follow, uint32_t width, int style)
    : st_(st), out_(out), follow_(follow), width_(width), style_(style) {
  for (uint32_t code = kWordCodes; code <= 0xFF; ++code) local_[code] = Word{kBlanks, kStop};
  local_[0xFE].size = 1;
}

void Decoder::run(Sections sections) {
  push(sections);
  while (!stack_.empty()) {
    Frame& f = stack_.back();
    if (out_.failed()) {
      stack_.clear();
      buf_.resize(0);
      return;
    }
    Sections expand;
    if (decode(f, expand)) {
      push(expand);
      continue;
    }
    if (f.next < f.sections.count) {
      loadsection(f);
      continue;
    }
    finish(f);
    buf_.resize(f.linestart);
    stack_.pop_back();
    if (!stack_.empty()) resume(stack_.back());
  }
}

void Decoder::push(Sections sections) {
  if (!stack_.empty()) suspend(stack_.back());
  Frame f;
  f.sections = sections;
  f.linestart = buf_.size();
  buf_.resize(f.linestart + size_t(st_.mgin));
  stack_.push_back(f);
}

// Takes the leading blanks out of a line whose heading's text waits for an
// expansion; resume() puts them back.
void Decoder::suspend(Frame& f) {
  Line l = line(f);
  char* s = l.data();
  size_t n = l.size();
  size_t k = 0;
  while (k < n && s[k] == ' ') ++k;
  std::memmove(s, s + k, n - k);
  l.resize(n - k);
  f.heldblanks = k;
}

void Decoder::resume(Frame& f) {
  Line l = line(f);
  size_t n = l.size();
  size_t k = f.heldblanks;
  l.resize(n + k);
  char* s = l.data();
  std::memmove(s + k, s, n);
  std::memset(s, ' ', k);
  f.heldblanks = 0;
}

// Room for the next word. A line that has grown long first writes ahead
// what it can.
void Decoder::makeroom(Frame& f) {
  if (buf_.size() - f.linestart >= kEarlyLine)
    f.emitted = writeahead(st_, out_, line(f), f.indent, f.emitted);
  if (buf_.capacity() - buf_.size() < kWordRoom) buf_.room(kWordRoom);
}

void Decoder::loadsection(Frame& f) {
  uint32_t s = f.sections.number(st_, f.next++);
  f.spacing = true;
  f.pos = 0;
  f.textsize = 0;
  f.listsize = 0;
  if (s >= st_.sectcount) return;
  const Bytes& file = st_.myfile.bytes();
  uint64_t at = st_.sectionat(s);
  f.listsize = file.at(at + 5);
  uint32_t size = file.le16(at + 6);
  f.text = file.run(at + 8, size);
  f.list = file.run(at + 8 + size, 2 * f.listsize);
  f.textsize = uint32_t(std::min<uint64_t>(size, textinfile(file, at)));
}

// Decodes the current section from f.pos on. Returns true, with the
// sections to expand, when a line break calls for an expansion in place;
// false at the end of the section's text. Word codes, nearly all of the
// text, are handled in a tight loop over local copies of the state.
bool Decoder::decode(Frame& f, Sections& expand) {
  if (f.pos >= f.textsize) return false;
  loadwords(f);
  while (f.pos < f.textsize) {
    if (buf_.capacity() - buf_.size() < kWordRoom) makeroom(f);
    // Where the line passes the width; the part written ahead counts.
    const size_t limit = f.linestart + (width_ > f.emitted ? width_ - f.emitted : 0);
    size_t size = buf_.size();
    uint32_t from = f.pos;
    f.pos = appendwords(f.text, f.pos, f.textsize, f.spacing && !f.mono, buf_.data(),
                        std::min(limit, buf_.capacity() - kWordRoom), size);
    buf_.commit(size - buf_.size());
    // A blank of 0xFE does not test the width.
    if (f.pos != from && size > limit && f.text[f.pos - 1] != 0xFE) {
      flush(f);
      continue;
    }
    if (f.pos >= f.textsize || local_[f.text[f.pos]].size != kStop) continue;
    switch (f.text[f.pos++]) {
      case 0xFA:
        flush(f);
        if (linebreak(f, expand)) return true;
        break;
      case 0xFB:
        break;
      case 0xFC:
        f.spacing = !f.spacing;
        break;
      case 0xFD:
        if (linebreak(f, expand)) return true;
        break;
      default:
        if (!escape(f)) f.pos = f.textsize;
        break;
    }
  }
  return false;
}

// Points the word codes at the words of the section's local word list;
// codes past its end are empty words. Codes 0xFA and up are control codes
// whatever the list's length, so entries 0xFA to 0xFE of a longer list are
// never reached.
void Decoder::loadwords(const Frame& f) {
  const Word* words = st_.words.data();
  const size_t count = st_.words.size();
  const uint8_t* entry = f.list;
  const uint32_t used = std::min<uint32_t>(f.listsize, kWordCodes);
  for (uint32_t c = 0; c < used; ++c, entry += 2) {
    uint32_t w = uint32_t(entry[0] | entry[1] << 8);
    local_[c] = w < count ? words[w] : Word();
  }
  for (uint32_t c = used; c < filled_; ++c) local_[c] = Word();
  filled_ = used;
}

// Appends what the codes from `pos` on stand for (words, and the blank of
// 0xFE) to the line that ends at data + size, a blank after each when
// `blank`. Stops before a code of any other kind, or after the code that
// takes the buffer's size past `stop`. Returns the position reached.
uint32_t Decoder::appendwords(const uint8_t* text, uint32_t pos, uint32_t end, bool blank, char* data,
                              size_t stop, size_t& size) const {
  const uint8_t* code = text + pos;
  const uint8_t* last = text + end;
  char* to = data + size;
  char* full = data + stop;
  while (code < last) {
    const Word* word = &local_[*code];
    const uint8_t* from = word->text;
    size_t n = word->size;
    if (n == kStop) break;
    ++code;
    std::memcpy(to, from, kWordSlack);
    if (n > kWordSlack) copyrest(to, from, n);
    to[n] = ' ';
    to += n + (blank ? 1 : 0);
    if (to > full) break;
  }
  size = size_t(to - data);
  return uint32_t(code - text);
}

bool Decoder::linebreak(Frame& f, Sections& expand) {
  flush(f);
  f.spacing = true;
  if (!f.linkpending || st_.consumed(f.linkto)) return false;
  expand = subgetheading(st_, f.linkto);
  f.linkpending = false;
  return expand.count != 0;
}

// Applies the escape whose 0xFF byte was just read. False when its bytes
// run past the end of the text.
bool Decoder::escape(Frame& f) {
  uint32_t at = f.pos;  // the length byte
  if (at >= f.textsize) return false;
  uint32_t len = f.text[at];
  if (at + len > f.textsize) return false;
  const uint8_t* e = f.text + at;
  f.pos = at + len;
  if (len < 2) return true;
  uint8_t type = e[1];
  if (len == 3 && type == 0x1A) {
    flush(f);
  } else if (len == 3 && type == 0x02) {
    f.indent = std::min<uint32_t>(e[2], width_);
    size_t want = size_t(st_.mgin) + f.indent;
    if (f.emitted == 0 && buf_.size() - f.linestart < want) line(f).resize(want);
  } else if (len == 2 && type == 0x0B) {
    f.mono = true;
    flush(f);
  } else if (len == 2 && type == 0x0C) {
    f.mono = false;
  } else if (len == 6 && type == 0x05 && follow_ == 1) {
    f.linkto = uint32_t(e[2] | e[3] << 8);
    if (e[4] == 0) f.linkpending = true;
  }
  return true;
}

void Decoder::finish(Frame& f) {
  flush(f);
  if (style_ == 1 || (style_ == 2 && f.printed == 1)) out_.newline();
}

void writesection(State& st, Sections sections, int follow, uint32_t width, int style) {
  Decoder(st, st.writefile, follow, width, style).run(sections);
}

}  // namespace ipf

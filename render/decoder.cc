#include "render/decoder.h"

#include <algorithm>
#include <cstring>

namespace ipf {

namespace {

// A line longer than this writes what it can ahead of its end.
constexpr size_t kEarlyLine = size_t(1) << 20;

// What the codes that are not words of the local word list point at, each
// laid out as a dictionary word is, a length byte and kWordSlack readable
// bytes: an empty word, the blank of 0xFE, and what ends a run of words,
// known by its address (its bytes differ from the empty word's, so that
// no linker merges the two).
const uint8_t kEmptyWord[1 + kWordSlack] = {};
const uint8_t kBlankWord[1 + kWordSlack] = {2,   ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                            ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
const uint8_t kStopCode[1 + kWordSlack] = {0xFF};

// Copies the bytes of a long word after its first kWordSlack.
[[gnu::noinline]] void copyrest(char* to, const uint8_t* from, size_t n) {
  for (size_t k = kWordSlack; k < n; k += kWordSlack) std::memcpy(to + k, from + k, kWordSlack);
}

}  // namespace

Decoder::Decoder(const Book& book, Marks& marks, OutFile& out, const Options& options)
    : book_(book), marks_(marks), out_(out), options_(options), filler_(options, book.wordlf()) {
  for (uint32_t code = 0; code <= 0xFF; ++code) local_[code] = code < kWordCodes ? kEmptyWord : kStopCode;
  local_[0xFE] = kBlankWord;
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
  Frame& f = stack_.emplace_back();
  f.sections = sections;
  f.linestart = buf_.size();
  buf_.resize(f.linestart + size_t(options_.margin));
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
    f.emitted = writeahead(filler_, out_, line(f), f.indent, f.emitted);
  if (buf_.capacity() - buf_.size() < kWordRoom) buf_.reserve(kWordRoom);
}

void Decoder::loadsection(Frame& f) {
  f.reader = SectionReader(book_.section(f.sections.number(book_, f.next++)));
  f.spacing = true;
}

// Decodes the current section from where it stopped. Returns true, with the
// sections to expand, when a line break calls for an expansion in place;
// false at the end of the section's text. Word codes, nearly all of the
// text, are handled in a tight loop over local copies of the line's end,
// the position and the state; the section reader decodes every other
// code. The loop leaves by a branch of its own for each reason (a code
// that is not a word, a line past the width, a buffer short of room), so
// that what follows need not find out which it was.
bool Decoder::decode(Frame& f, Sections& expand) {
  SectionReader& r = f.reader;
  const uint8_t* text = r.text();
  const uint8_t* const last = text + r.size();
  if (r.pos() >= r.size()) return false;
  loadwords(r.section());

  const uint8_t* code = nullptr;  // the next code
  char* data = nullptr;           // the line buffer
  char* to = nullptr;             // the end of the line
  char* full = nullptr;           // where the loop stops to look: the width or the room
  size_t limit = 0;               // where the line passes the width; a part written ahead counts
  bool blank = false;             // a blank after each word
  auto load = [&] {
    if (buf_.capacity() - buf_.size() < kWordRoom) makeroom(f);
    limit = f.linestart + (options_.width > f.emitted ? options_.width - f.emitted : 0);
    data = buf_.data();
    to = data + buf_.size();
    full = data + std::min(limit, buf_.capacity() - kWordRoom);
    code = text + r.pos();
    blank = f.spacing && !f.mono;
  };
  auto store = [&] {
    buf_.setsize(size_t(to - data));
    r.skipto(uint32_t(code - text));
  };

  load();
  while (code < last) {
    const uint8_t* word = local_[*code];
    if (word == kStopCode) {
      store();
      if (control(f, expand)) return true;
      load();
      continue;
    }
    ++code;
    // A length byte below 2 is no text.
    const size_t n = word[0] > 1 ? word[0] - 1u : 0;
    std::memcpy(to, word + 1, kWordSlack);
    if (n > kWordSlack) copyrest(to, word + 1, n);
    to[n] = ' ';
    to += n + (blank ? 1 : 0);
    if (to > full) {
      // A blank of 0xFE does not test the width; the word after it does.
      const bool pastwidth = size_t(to - data) > limit && code[-1] != 0xFE;
      if (pastwidth || buf_.capacity() - size_t(to - data) < kWordRoom) {
        store();
        if (pastwidth) flush(f);
        load();
      }
    }
  }
  store();
  return false;
}

// Points the word codes at the words of the section's local word list;
// codes past its end are empty words. Codes 0xFA and up are control codes
// whatever the list's length, so entries 0xFA to 0xFE of a longer list are
// never reached.
void Decoder::loadwords(const SectionView& section) {
  const uint8_t* const* lengths = book_.words().lengths();
  const size_t count = book_.words().size();
  const uint32_t used = std::min<uint32_t>(section.listsize, kWordCodes);
  const uint8_t* list = section.list;
  for (uint32_t c = 0; c < used; ++c) {
    // One 16-bit load per entry; this loop runs once per list entry of
    // every section, as often as the word loop runs per word.
    uint16_t w;
    std::memcpy(&w, list + 2 * c, 2);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    w = __builtin_bswap16(w);
#endif
    local_[c] = w < count ? lengths[w] : kEmptyWord;
  }
  for (uint32_t c = used; c < filled_; ++c) local_[c] = kEmptyWord;
  filled_ = used;
}

// Applies the control code at the reader's position. Returns true when a
// line break calls for an expansion in place.
bool Decoder::control(Frame& f, Sections& expand) {
  Token t = f.reader.next();
  switch (t.kind) {
    case Token::ParagraphBreak:
      flush(f);
      return linebreak(f, expand);
    case Token::LineBreak:
      return linebreak(f, expand);
    case Token::SpacingToggle:
      f.spacing = !f.spacing;
      return false;
    case Token::Escape:
      escape(f, t);
      return false;
    default:  // 0xFB, and an escape that ends the text
      return false;
  }
}

bool Decoder::linebreak(Frame& f, Sections& expand) {
  flush(f);
  f.spacing = true;
  if (!f.linkpending || marks_.consumed(f.linkto)) return false;
  expand = subgetheading(book_, marks_, f.linkto);
  f.linkpending = false;
  return expand.count != 0;
}

void Decoder::escape(Frame& f, const Token& t) {
  if (t.length == 3 && t.type == 0x1A) {
    flush(f);
  } else if (t.length == 3 && t.type == 0x02) {
    f.indent = std::min<uint32_t>(t.data[0], options_.width);
    size_t want = size_t(options_.margin) + f.indent;
    if (f.emitted == 0 && buf_.size() - f.linestart < want) line(f).resize(want);
  } else if (t.length == 2 && t.type == 0x0B) {
    f.mono = true;
    flush(f);
  } else if (t.length == 2 && t.type == 0x0C) {
    f.mono = false;
  } else if (t.length == 6 && t.type == 0x05 && options_.follow == 1) {
    f.linkto = uint32_t(t.data[0] | t.data[1] << 8);
    if (t.data[2] == 0) f.linkpending = true;
  }
}

void Decoder::finish(Frame& f) {
  flush(f);
  if (options_.style == 1 || (options_.style == 2 && f.printed == 1)) out_.newline();
}

}  // namespace ipf

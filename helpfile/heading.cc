#include "helpfile/heading.h"

#include <cstring>

#include "helpfile/ictoa.h"

namespace ipf {

namespace {

bool isglossary(const HeadingEntry& h) {
  static const char kWord[] = "glossary";
  if (h.titlesize < 8) return false;
  for (int k = 0; k < 8; ++k) {
    uint8_t c = h.title[k];
    if (c >= 'A' && c <= 'Z') c = uint8_t(c - 'A' + 'a');
    if (c != uint8_t(kWord[k])) return false;
  }
  return true;
}

}  // namespace

Sections getheading(const Book& book, Marks& marks, OutFile& out, uint32_t i, HeadingLine line,
                    const Options& options) {
  HeadingEntry h = book.heading(i);
  marks.consume(i);
  // The line after the margin is built whole and written in one go. A
  // title with a LF byte in it is written through write(), which turns
  // every LF into CR LF; any other line gets its CR LF here.
  const bool lf = std::memchr(h.title, '\n', h.titlesize) != nullptr;
  const char* end = lf ? "\n\n" : "\r\n\r\n";
  const size_t endsize = lf ? 1 : 2;
  char text[6 + 11 + 3 + 4 + 255 + 4];
  size_t n = 0;
  auto put = [&](const void* s, size_t k) {
    std::memcpy(text + n, s, k);
    n += k;
  };
  char num[11];
  size_t d = ictoa(i + 1, num);
  const char tail[3] = {'/', char('0' + h.level()), h.plus() ? '+' : ' '};
  if (line == HeadingLine::Contents) {
    put("      ", d < 6 ? 6 - d : 0);
    put(num, d);
    put(tail, 3);
    put("    ", 4);
    put(h.title, h.titlesize);
    put(end, endsize);
  } else {
    put(h.title, h.titlesize);
    put("    ", 4);
    put(num, d);
    put(tail, 3);
    put(end, options.style != 0 ? 2 * endsize : endsize);
  }
  const size_t lead = size_t(options.margin) + 1;
  if (lf) {
    out.blanks(lead);
    out.write(text, n);
  } else {
    char* to = out.reserve(lead + n);
    std::memset(to, ' ', lead);
    std::memcpy(to + lead, text, n);
    out.commit(lead + n);
  }
  return h.sections;
}

Sections subgetheading(const Book& book, Marks& marks, uint32_t i) {
  HeadingEntry h = book.heading(i);
  if (isglossary(h)) return Sections{h.sections.at, 0};
  marks.consume(i);
  return h.sections;
}

unsigned getdepth(const Book& book, uint32_t i) { return book.level(i); }

}  // namespace ipf

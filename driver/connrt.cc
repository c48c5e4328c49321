/*
 * Runs one command over one help file held in memory. The signature is checked before the book is
 * loaded, and the mode then picks both the job and the parts of the book to load. The Outcome
 * tells the caller whether the bytes were a help file, were converted or held a match.
 */
#include "driver/connrt.h"

#include "helpfile/book.h"
#include "helpfile/heading.h"
#include "helpfile/ictoa.h"
#include "helpfile/marks.h"
#include "render/convert.h"
#include "search/search.h"

namespace ipf {

namespace {

void contentslist(const Book& book, OutFile& out, const Options& options) {
  Marks marks(book);
  for (uint32_t i = 0; i < book.headcount() && !out.failed(); ++i)
    getheading(book, marks, out, i, HeadingLine::Contents, options);
}

// The paged conversion's first line: a placeholder while the range is
// converted, then the continuation number written over it.
constexpr char kPlaceholder[] = "        \n";

void convert(const Book& book, OutFile& out, const Command& command, const ThreadStarter& start) {
  Range range{0, book.headcount()};
  if (command.mode != Mode::ConvertBook && command.hasrange)
    range = clamprange(command.first, command.haslast ? command.last : int32_t(book.headcount()),
                       book.headcount());
  bool paged = command.mode == Mode::Paged;
  // Must come before the converted text, since the number is later written over the start of the
  // output.
  if (paged) out.write(kPlaceholder, sizeof kPlaceholder - 1);
  Marks marks(book);
  uint32_t next = convertrange(book, marks, command.options, range, out, start);
  if (paged) {
    char num[11];
    // Only the digits are replaced: 120 leaves five blanks and the line feed, so the text after
    // them stays in place.
    out.overwritestart(num, ictoa(next, num));
  }
}

}  // namespace

Outcome connrt(const Bytes& file, OutFile& out, const Command& command, const ThreadStarter& start) {
  Outcome o;
  if (!signature(file)) return o;
  o.helpfile = true;
  switch (command.mode) {
    case Mode::Contents:
      contentslist(loadbook(file, Parts::Headings), out, command.options);
      break;
    case Mode::Search:
      if (command.haspattern)
        o.found = search(loadbook(file, Parts::Dictionary), command.pattern, command.hitlist, command.kind,
                         out) == 1;
      break;
    default:
      convert(loadbook(file, Parts::Words), out, command, start);
      o.converted = true;
      break;
  }
  return o;
}

}  // namespace ipf

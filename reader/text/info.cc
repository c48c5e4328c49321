// ipfdoc info: what a book is and holds, and what is wrong with it.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "reader/commands.h"
#include "reader/json.h"
#include "reader/names.h"
#include "reader/openbook.h"
#include "reader/survey.h"

namespace ipfdoc {

namespace {

// The longest result is "0x", 16 digits and the closing NUL, 19 bytes, so 24 hold any value. 255
// gives "0xFF".
std::string hex(uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%" PRIX64, v);
  return buf;
}

// The title is a field of fixed size that may fill it with no NUL at the end. strnlen stops at the
// first NUL or at the field's end, so nothing past the field is read.
std::string booktitle(const OpenBook& b) {
  const uint8_t* t = b.book.header().title;
  return b.text(t, strnlen(reinterpret_cast<const char*>(t), sizeof b.book.header().title));
}

// Appends one book's report to `out` and leaves what is there, so the reports of several books
// follow one another. As JSON each book is one object on a line of its own, with no array around
// them.
void describe(const OpenBook& b, const Survey& s, bool json, std::string& out) {
  const ipf::Book& book = b.book;
  const ipf::Header& h = book.header();
  // Only 0x10 makes a help file; every other signature is reported as a book.
  std::string kind = h.signature == 0x10 ? "help file" : "book";
  std::string version = std::to_string(h.versionmajor) + "." + std::to_string(h.versionminor);
  // Converted to text once, ahead of the branch, for both forms of the report.
  std::vector<std::string> books;
  for (const std::string& e : book.externalbooks())
    books.push_back(b.text(reinterpret_cast<const uint8_t*>(e.data()), e.size()));
  if (json) {
    out += "{\"path\":" + jsonstring(utf8name(b.path)) + ",\"kind\":" + jsonstring(kind) +
           ",\"title\":" + jsonstring(booktitle(b)) + ",\"version\":" + jsonstring(version) +
           ",\"codepage\":" + std::to_string(b.codepagenumber) +
           ",\"country\":" + std::to_string(book.country()) +
           ",\"headings\":" + std::to_string(book.headcount()) +
           ",\"sections\":" + std::to_string(book.sectcount()) +
           ",\"words\":" + std::to_string(book.wordcount()) + ",\"index\":" + std::to_string(h.indexcount) +
           ",\"pictures\":" + std::to_string(s.pictures) + ",\"externalbooks\":[";
    for (size_t k = 0; k < books.size(); ++k) out += (k ? "," : "") + jsonstring(books[k]);
    out += "],\"size\":" + std::to_string(book.file().size()) + ",\"problems\":[";
    // Offsets are decimal here, as JSON has no hexadecimal numbers; the plain report gives them
    // through hex().
    for (size_t k = 0; k < s.problems.size(); ++k)
      out += std::string(k ? "," : "") + "{\"offset\":" + std::to_string(s.problems[k].offset) +
             ",\"what\":" + jsonstring(s.problems[k].what) + "}";
    out += "]}\n";
    return;
  }
  out += printable(b.path) + "\n";
  out += "  kind:             " + kind + "\n";
  out += "  title:            " + booktitle(b) + "\n";
  out += "  format version:   " + version + "\n";
  out += "  code page:        " + std::to_string(b.codepagenumber) + " (country " +
         std::to_string(book.country()) + ")\n";
  out += "  headings:         " + std::to_string(book.headcount()) + "\n";
  out += "  sections:         " + std::to_string(book.sectcount()) + "\n";
  out += "  dictionary words: " + std::to_string(book.wordcount()) + "\n";
  out += "  index entries:    " + std::to_string(h.indexcount) + "\n";
  out += "  pictures:         " + std::to_string(s.pictures) + "\n";
  out += "  external books:   ";
  for (size_t k = 0; k < books.size(); ++k) out += (k ? ", " : "") + books[k];
  // With no external books the loop above adds nothing, and "none" fills the line.
  out += (books.empty() ? "none\n" : "\n");
  out += "  file size:        " + std::to_string(book.file().size()) + " bytes\n";
  out += "  problems:         " +
         (s.problems.empty() ? std::string("none") : std::to_string(s.problems.size())) + "\n";
  for (const Problem& p : s.problems) out += "    at " + hex(p.offset) + ": " + p.what + "\n";
}

}  // namespace

// A book that does not open is skipped and the rest are still reported. The status only ever goes
// from 0 to kTrouble, so a good book after a bad one does not clear it.
int info(const std::vector<std::string>& paths, bool json, int codepage, std::string& out,
         Messages& messages) {
  int status = 0;
  for (const std::string& path : paths) {
    std::unique_ptr<OpenBook> b = openreported(path, codepage, messages);
    if (!b) {
      status = kTrouble;
      continue;
    }
    Survey s = survey(b->book);
    describe(*b, s, json, out);
    // The problems go to the messages as well as into the report, in both forms.
    for (const Problem& p : s.problems) messages.add(path, say::damagedat(hex(p.offset), p.what));
    // Asked after the survey and the report, so that it covers the time they took to read the
    // book.
    if (b->file.changed()) messages.add(path, say::kChanged);
    if (!s.problems.empty() || b->file.changed()) status = kTrouble;
  }
  return status;
}

}  // namespace ipfdoc

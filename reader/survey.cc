/*
 * Holds the places a book's header, headings and sections name against the bounds of the file and
 * of the heading block, and gathers what falls outside as problems with file offsets. Tables come
 * first, then each heading entry, then the section records, so the list follows that order. The
 * full survey adds a count of pictures, got by walking the text whether or not problems were
 * found.
 */
#include "reader/survey.h"

#include "reader/picture.h"

namespace ipfdoc {

namespace {

// Problems of a table of `count` entries of `width` bytes at `at`.
void checktable(const ipf::Book& book, const char* name, uint64_t at, uint64_t count, uint64_t width,
                std::vector<Problem>& problems) {
  if (count == 0) return;
  // An end equal to the file size still fits: 4 entries of 4 bytes at 100 end at 116, which a
  // 116-byte file holds.
  uint64_t end = at + count * width;
  if (end > book.file().size())
    problems.push_back({at, std::string(name) + " runs past the end of the file (" + std::to_string(count) +
                                " entries of " + std::to_string(width) + " bytes)"});
}

}  // namespace

std::vector<Problem> structuralproblems(const ipf::Book& book, Depth depth) {
  std::vector<Problem> problems;
  const ipf::Header& h = book.header();
  const uint64_t size = book.file().size();
  checktable(book, "heading table", h.headtable, h.headcount, 4, problems);
  checktable(book, "heading block", h.start_of_heads, 1, h.headbytes, problems);
  checktable(book, "section table", h.secttable, h.sectcount, 4, problems);
  checktable(book, "dictionary", h.dictstart, 1, h.dictbytes, problems);
  if (h.indexcount) checktable(book, "index", h.indexstart, 1, h.indexbytes, problems);
  if (h.countrystart) checktable(book, "country block", h.countrystart, 1, h.countrybytes, problems);
  if (h.extstart) checktable(book, "extended header", h.extstart, 1, 0x40, problems);

  for (uint32_t i = 0; i < book.headcount(); ++i) {
    if (!headinginblock(book, i)) {
      problems.push_back({uint64_t(h.headtable) + 4 * uint64_t(i),
                          "heading " + std::to_string(i + 1) + " has its entry outside the heading block"});
      // The section list is found through the entry, so one outside the block is reported once and
      // not followed.
      continue;
    }
    if (depth == Depth::Tables) continue;
    ipf::Sections secs = book.heading(i).sections;
    for (uint32_t k = 0; k < secs.count; ++k) {
      uint32_t n = secs.number(book, k);
      // Section numbers count from 0: of 10 sections, 9 is the last accepted. The offset is that
      // of the u16 in the list.
      if (n >= book.sectcount())
        problems.push_back({uint64_t(h.start_of_heads) + secs.at + 2 * uint64_t(k),
                            "heading " + std::to_string(i + 1) + " lists section " + std::to_string(n) +
                                ", beyond the " + std::to_string(book.sectcount()) + " sections"});
    }
  }

  for (uint32_t n = 0; depth == Depth::Sections && n < book.sectcount(); ++n) {
    const ipf::Span record = book.record(n);
    if (record.at + record.size > size)
      problems.push_back({record.at, "section " + std::to_string(n) + " runs past the end of the file"});
  }
  return problems;
}

Survey survey(const ipf::Book& book) {
  Survey s;
  s.problems = structuralproblems(book);
  s.pictures = uint32_t(placedpictures(book).size());
  return s;
}

bool headinginblock(const ipf::Book& book, uint32_t i) {
  const ipf::Header& h = book.header();
  uint64_t at = book.headoffset(i);
  // Only the entry's start is tested: a block of 50 bytes at 1000 takes 1000 to 1049.
  return at >= h.start_of_heads && at < uint64_t(h.start_of_heads) + h.headbytes;
}

}  // namespace ipfdoc

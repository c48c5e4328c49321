// A book cut into pages, as the web export and the e-book lay it out.
//
// A heading starts a page unless the page of a heading above holds it; a
// page holds its sub-headings when they are few and short (kGroupHeadings,
// kGroupBytes): big references hold hundreds of entries under one
// top-level heading, which would make pages of megabytes, while a topic
// with a few small sub-topics reads best as one page. The page that starts
// with heading N is "hN" + its extension (numbered from 1, as the
// contents), and heading N is the anchor #hN of its page.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "helpfile/book.h"
#include "reader/bookindex.h"
#include "reader/openbook.h"

namespace ipfdoc {

// The page of a heading that has none (haspage()).
constexpr uint32_t kNoPage = UINT32_MAX;

// Whether heading i gets a page: one whose entry lies outside the heading
// block or the file has nothing to show, and a header that declares
// thousands of them past the end of a small file must not make thousands
// of pages.
bool haspage(const ipf::Book& book, uint32_t i);

// Whether heading i has a place in the contents: footnotes (level 0) and
// hidden headings have none.
bool intree(const ipf::Book& book, uint32_t i);

// Sets each heading's page (the first heading of the page that holds it,
// kNoPage for none), and `ends` of a page's first heading, the heading
// after its page, when asked for.
void pagesof(const ipf::Book& book, std::vector<uint32_t>& pages, std::vector<uint32_t>* ends);

// The language a book is written in, for the choice of fonts and
// hyphenation: its code page's where the page tells, else its country's,
// else "".
std::string language(int codepage, int country);

// Hebrew and Arabic pages read from the right.
bool righttoleft(int codepage);

// A book open for laying out as pages.
struct BookPages {
  // `numbered`: headings are shown with their numbers, as `ipfdoc text`
  // shows them.
  BookPages(const char* extension, const char* contents, bool withnumbers)
      : ext(extension), contentsfile(contents), numbered(withnumbers) {}

  std::string ext;           // of a page's file: ".html", ".xhtml"
  std::string contentsfile;  // where a link to a heading without a page leads
  bool numbered;
  std::vector<uint32_t> pages;  // the first heading of the page that holds each
  // Held only while the book's pages are written.
  std::unique_ptr<OpenBook> open;
  std::vector<std::string> words;   // UTF-8 of each dictionary word
  std::vector<std::string> titles;  // "N  Title" of each heading, UTF-8
  std::vector<int64_t> parents;     // the heading each belongs to, -1 for none
  std::vector<int64_t> tree;        // its parent in the contents, -1 for none
  std::vector<int64_t> under;       // the heading it is shown in place in (shownunder())
  std::vector<uint32_t> ends;       // of a page's first heading: the heading after its page

  // Reads what laying out the pages needs of `open`.
  void prepare();
  // The file of the page that starts with heading i.
  std::string pagefile(uint32_t i) const { return "h" + std::to_string(i + 1) + ext; }
  // The address of heading i from a page of this book.
  std::string href(uint32_t i) const;
  // The title of heading i without its number.
  std::string bare(uint32_t i) const;
  // The title of heading i as its pages show it.
  std::string title(uint32_t i) const { return numbered ? titles[i] : bare(i); }
  // Whether the page that starts with heading p shows a heading of the
  // contents: the pages that previous and next step through.
  bool onpath(uint32_t p) const;
  // Lets go of what only writing the book's pages needs; `pages` stays.
  void release();
};

// The note that stands for a heading shown in place in heading `where`,
// at `href`.
std::string shownin(const BookPages& b, uint32_t where, const std::string& href);

// The book's index as HTML: the letters, each a link to its part, then
// each part with its entries, each a link to the heading it leads to, or
// its text over links to each of its headings; second-level entries under
// their first-level entry. Empty when the book has no index.
std::string indexlists(const BookPages& b, const std::vector<IndexEntry>& entries);

}  // namespace ipfdoc

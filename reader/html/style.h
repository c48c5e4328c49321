// The style sheets: the rules of a book's text (its margins, examples,
// emphasis, colours, pictures, opened headings, index), shared by the web
// pages and the e-book, and what each adds.
#pragma once

#include <string>

namespace ipfdoc {

// DIR/ipfdoc.css of an exported site: the page for reading on a screen
// wide or narrow, light or dark, and for printing.
std::string sitestyle();

// An e-book's: the text's rules for a reading system, which sets the
// page's own colours and fonts, and the book's colours in the dark scheme.
std::string ebookstyle();

}  // namespace ipfdoc

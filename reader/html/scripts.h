// The scripts of an exported site. The pages read without them: a script
// adds to a page (the contents beside the text, the marks of a search's
// hits) and makes the search page work. They are plain script files,
// loaded by <script src>, never fetched: the site works from file://.
#pragma once

namespace ipfdoc {

// DIR/ipfdoc.js, on every page of a book: the contents pane from the
// book's toc.js (ipfdocToc: [depth, address, title] per heading of the
// contents, in book order), the heading the page shows marked
// (<body data-at>) and its branch open; and, when the address holds
// ?q=QUERY, the query's words and phrases marked in the text.
extern const char kPageScript[];

// ipfdocTerms(query): the words and "quoted phrases" of a query, as typed;
// of both scripts above.
extern const char kQueryTermsScript[];

// The search of DIR/search.html over the word index of every book
// (BOOK/words.js, which search-index.js starts the list for; see
// Exporter::wordindex), with the query's keys cut by kQueryKeysScript.
extern const char kSearchScript[];

}  // namespace ipfdoc

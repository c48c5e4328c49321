// ipfdoc html: books as a static web site.
//
//   DIR/index.html            the books exported, each linked
//   DIR/ipfdoc.css            the one style sheet (style.cc)
//   DIR/ipfdoc.js             the script of every book's pages (scripts.h)
//   DIR/search.html, search.js, search-index.js
//                             the search, in the browser, of the word
//                             indexes of every book (scripts, not JSON, so
//                             that they load from file:// too)
//   DIR/ipfdoc-books.tsv      the books of the site, which a later export
//                             into DIR adds to
//   DIR/BOOK/words.js         the book's word index
//   DIR/BOOK/text.js          the text of each heading, for the search's
//                             lines of context and its phrases
//   DIR/BOOK/toc.js           the contents, for the pane beside the text
//   DIR/BOOK/index.html       a book's contents as a tree of <details>
//   DIR/BOOK/book-index.html  the book's index
//   DIR/BOOK/all.html         every heading in book order, on one page
//   DIR/BOOK/hN.html          the page that starts with heading N
//                             (reader/html/bookpages.h)
//   DIR/BOOK/images/X.png     the pictures, named by their offset
//
// Each page lists the sub-headings that have pages of their own.
// Folder names come from the books' file names, reduced to letters, digits,
// '-' and '_'; file names from numbers. Files are created without following
// symbolic links, so everything written stays inside DIR.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>

#include "helpfile/inorder.h"
#include "reader/bookindex.h"
#include "reader/commands.h"
#include "reader/dictionary.h"
#include "reader/document.h"
#include "reader/fold.h"
#include "reader/fulltext/indexwords.h"
#include "reader/html/bookpages.h"
#include "reader/html/htmllayout.h"
#include "reader/html/scripts.h"
#include "reader/html/style.h"
#include "reader/json.h"
#include "reader/names.h"
#include "reader/openbook.h"
#include "reader/outputfile.h"
#include "reader/panels.h"
#include "reader/picture.h"
#include "reader/png.h"
#include "reader/survey.h"
#include "reader/text/layout.h"

namespace ipfdoc {

namespace {

// The head of a page of the site (in English) or, given its book, of a
// page of the book.
std::string pagehead(const std::string& title, const std::string& root, const OpenBook* book = nullptr) {
  const std::string lang = book ? language(book->codepagenumber, book->book.country()) : "en";
  const bool rtl = book && righttoleft(book->codepagenumber);
  // The site's own icon: a browser asks a web server for one otherwise.
  return std::string("<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"") +
         (lang.empty() ? "" : " lang=\"" + lang + "\"") + (rtl ? " dir=\"rtl\"" : "") +
         ">\n<head>\n"
         "<meta charset=\"utf-8\"/>\n<meta name=\"viewport\" content=\"width=device-width, "
         "initial-scale=1\"/>\n"
         "<link rel=\"icon\" href=\"" +
         root + "icon.png\"/>\n<title>" + title + "</title>\n<link rel=\"stylesheet\" href=\"" + root +
         "ipfdoc.css\"/>\n";
}

// The site's icon, 16 x 16: a closed blue book with the white edge of its
// pages.
Picture icon() {
  Picture p;
  p.width = p.height = 16;
  p.bpp = 4;
  p.palette = {255, 255, 255, 40, 70, 160, 235, 235, 225};
  p.pixels.assign(16 * 16, 0);
  for (uint32_t y = 1; y < 15; ++y)
    for (uint32_t x = 2; x < 14; ++x) p.pixels[y * 16 + x] = x >= 12 || y >= 13 ? 2 : 1;
  return p;
}

// Takes the pages and pictures of an earlier export out of a book's
// folder, which its new pages then fill: a new version of a book with
// fewer headings or pictures leaves none of the old ones behind. Only
// regular files of one name of the names this export writes are
// removed, and never a book being read: a link or a hard link planted at
// such a name stays, and writing there is refused.
void clearfolder(const Folder& folder, const std::vector<FileId>& inputs) {
  auto ours = [](const std::string& name, const char* prefix, size_t digits, const char* suffix, bool hex) {
    const size_t p = std::strlen(prefix), x = std::strlen(suffix);
    if (name.size() <= p + x || name.compare(0, p, prefix) != 0 ||
        name.compare(name.size() - x, x, suffix) != 0)
      return false;
    const std::string middle = name.substr(p, name.size() - p - x);
    if (digits && middle.size() != digits) return false;
    return middle.find_first_not_of(hex ? "0123456789abcdef" : "0123456789") == std::string::npos;
  };
  for (const auto& [sub, prefix, digits, suffix, hex] :
       {std::tuple<const char*, const char*, size_t, const char*, bool>{".", "h", 0, ".html", false},
        {"images", "", 8, ".png", true}}) {
    Folder inside;
    if (std::strcmp(sub, ".") != 0 && !inside.existing(folder, sub)) continue;
    const Folder& f = inside.isopen() ? inside : folder;
    std::vector<std::string> names;
    if (!f.held().list(names)) continue;
    for (const std::string& name : names)
      if (ours(name, prefix, digits, suffix, hex)) removestale(f, name, inputs);
  }
}

std::string basename(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A folder name from a book's file name: letters, digits, '-' and '_'
// kept, everything else '_'.
std::string foldername(const std::string& path) {
  std::string name;
  for (char c : basename(path)) {
    bool keep =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    name += keep ? c : '_';
  }
  return name.empty() ? "book" : name;
}

// A JSON string for the index script, "<" escaped so that no text of a
// book can end a script.
std::string jsstring(const std::string& utf8) {
  std::string j = jsonstring(utf8);
  for (size_t at = j.find('<'); at != std::string::npos; at = j.find('<', at)) j.replace(at, 1, "\\u003c");
  return j;
}

// Drops the bytes of a character that a cut at a byte count left
// incomplete at the end of UTF-8 `s`.
void wholecharacters(std::string& s) {
  size_t lead = s.size();
  while (lead > 0 && (static_cast<unsigned char>(s[lead - 1]) & 0xC0) == 0x80 && s.size() - lead < 3) --lead;
  if (lead == 0) return;
  const unsigned char c = static_cast<unsigned char>(s[lead - 1]);
  const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  if (s.size() - (lead - 1) < need) s.erase(lead - 1);
}

// JSON text inside a script's string in single quotes, which the script
// gives to JSON.parse(): a browser reads a large object so about twice as
// fast as the same object written as a literal of the script.
std::string inliteral(const std::string& json) {
  std::string js;
  js.reserve(json.size() + json.size() / 8);
  for (char c : json) {
    if (c == '\\' || c == '\'') js += '\\';
    js += c;
  }
  return js;
}

// A book of the site as the library's index and search page list it.
struct LibraryEntry {
  std::string folder;  // its folder's name in DIR
  std::string file;    // its file name, as shown
  std::string title;   // UTF-8, the file name when the header has none
  uint32_t headings = 0;
};

// The text of a heading that the search page holds for its lines of
// context and its phrases, at most (bytes): a heading that expands to
// megabytes is found by its words beyond.
constexpr size_t kContextText = 64 << 10;

// The web search's word index: pairs of a key and a heading per byte of
// the book, and as many whatever its size. The corpus's books make less
// than one pair per byte.
constexpr uint64_t kIndexPairsPerByte = 4;
constexpr uint64_t kIndexPairsFloor = 1 << 20;

// The flag of a count in a key's list of headings (heading numbers are
// 16-bit).
constexpr uint32_t kTimes = uint32_t(1) << 31;

// text.js goes to its file in pieces of about this size.
constexpr size_t kSpillAt = size_t(1) << 20;

// The footnotes a page opens in place, at most: a link to any further
// one leads to its page.
constexpr size_t kPopups = 64;

struct ExportBook : BookPages {
  ExportBook() : BookPages(".html", "index.html", true) {}
  std::string path;
  LibraryEntry entry;
  // What links from the other books need, kept for the whole export.
  std::map<uint16_t, uint32_t> numbers;   // panel number -> heading
  std::map<std::string, uint32_t> names;  // panel name, in small letters -> heading
};

// The site's list of its books, DIR/ipfdoc-books.tsv: a line per book,
// its folder, file name, heading count and title, separated by tabs, with
// '%', tab, LF and CR written as %25, %09, %0A and %0D. A later export
// into DIR adds its books to it, or puts them in the place of books of
// the same folder, so that a library is built up book by book.
const char kManifest[] = "ipfdoc-books.tsv";

std::string manifestfield(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '%' || c == '\t' || c == '\n' || c == '\r') {
      char esc[4];
      std::snprintf(esc, sizeof esc, "%%%02X", unsigned(static_cast<unsigned char>(c)));
      out += esc;
    } else {
      out += c;
    }
  }
  return out;
}

std::string unmanifest(const std::string& s) {
  std::string out;
  for (size_t k = 0; k < s.size(); ++k) {
    if (s[k] == '%' && k + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[k + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[k + 2]))) {
      out += char(std::stoi(s.substr(k + 1, 2), nullptr, 16));
      k += 2;
    } else {
      out += s[k];
    }
  }
  return out;
}

// The books listed in DIR's manifest whose folders are there; a line
// that is not one of ours is passed over.
std::vector<LibraryEntry> readmanifest(const Folder& dir) {
  std::vector<LibraryEntry> entries;
  // A line per book: a few megabytes hold the largest library.
  std::string text;
  if (!readexisting(dir, kManifest, size_t(16) << 20, text)) return entries;
  for (size_t from = 0; from < text.size();) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(from, end - from);
    from = end + 1;
    std::vector<std::string> fields;
    for (size_t at = 0;;) {
      size_t tab = line.find('\t', at);
      fields.push_back(line.substr(at, tab - at));
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
    if (fields.size() != 4 || fields[0].empty() || foldername(fields[0]) != fields[0] || fields[2].empty() ||
        fields[2].size() > 5 || fields[2].find_first_not_of("0123456789") != std::string::npos)
      continue;
    ipf::os::Info info;
    if (!dir.held().stat(fields[0] + "/words.js", info) || info.kind != ipf::os::Kind::Regular) continue;
    entries.push_back({fields[0], printable(unmanifest(fields[1])), printable(unmanifest(fields[3])),
                       uint32_t(std::stoul(fields[2]))});
  }
  return entries;
}

class Exporter {
 public:
  Exporter(const std::string& dir, Messages& messages) : dir_(dir), messages_(messages) {}
  int run(const std::vector<std::string>& paths, int codepage);

 private:
  // What became of a book in the second pass: written, left out (it
  // changed since the first), or a failure that ends the export.
  enum class Outcome { Written, Left, Failed };
  void summarize(ExportBook& b);
  Outcome exportbook(size_t n);
  Outcome writebook(size_t n);
  void page(size_t n, uint32_t first, HtmlLayout& layout, std::string& out);
  bool wholebook(size_t n, const Folder& folder, HtmlLayout& layout, std::string& html);
  std::string contents(const ExportBook& b);
  std::string tocscript(const ExportBook& b);
  std::string indexpage(const ExportBook& b);
  std::string booknav(const ExportBook& b, const char* here);
  // What the word index's thread gives back.
  struct WordIndex {
    uint32_t cutat = UINT32_MAX;  // the first heading it leaves out, past its budget
    std::string file, error;      // the file that could not be written, and why
  };
  void wordindex(const ExportBook& b, NewFile& words, NewFile& texts, WordIndex& index);
  bool writeindex(const std::vector<LibraryEntry>& library);
  bool writesearch(const std::vector<LibraryEntry>& library);
  std::string picture(size_t n, uint32_t offset);
  void external(size_t n, uint8_t book, const std::string& id, std::string& href, std::string& name);
  bool write(const Folder& folder, const std::string& name, const std::string& bytes) {
    std::string error;
    if (writenew(folder, name, bytes, inputs_, error)) return true;
    messages_.add(folder.path(name), error);
    return false;
  }

  std::string dir_;
  Folder root_;         // DIR, once a book can be read
  const Folder* book_;  // the folder of the book being exported
  Folder images_;       // its pictures' folder, once made
  Messages& messages_;
  std::vector<FileId> inputs_;  // the books: no file of the export replaces one
  std::vector<ExportBook> books_;
  int status_ = kDone;
  // Pictures of the book being exported: offset -> its markup.
  std::map<uint32_t, std::string> pictures_;
  // The footnotes that the page being written opens in place, in the
  // order of their first link.
  std::vector<uint32_t> popups_;
  bool whole_ = false;                   // all.html is being written: links lead within it
  std::optional<PictureBudget> budget_;  // of the book being exported
  int codepage_ = 0;
  // Links into other books: (book file name in small letters, id) -> the
  // address, "" when the book is not exported.
  std::map<std::pair<std::string, std::string>, std::string> links_;
};

// What the library and the links from other books need of a book.
void Exporter::summarize(ExportBook& b) {
  const ipf::Book& book = b.open->book;
  const ipf::Header& h = book.header();
  b.entry.file = printable(basename(b.path));
  b.entry.title = b.open->text(h.title, strnlen(reinterpret_cast<const char*>(h.title), sizeof h.title));
  if (b.entry.title.find_first_not_of(' ') == std::string::npos) b.entry.title = b.entry.file;
  b.entry.headings = book.headcount();
  pagesof(book, b.pages, nullptr);
  b.numbers = panelnumbers(book);
  b.names = panelnames(book);
}

// Two passes over the books: the first reads what the library and the
// links between books need and lets each book go; the second writes each
// book's pages, one book held at a time, so that a library of many books
// needs no more memory than its largest book.
int Exporter::run(const std::vector<std::string>& paths, int codepage) {
  codepage_ = codepage;
  std::set<std::string> taken;
  for (const std::string& path : paths) {
    std::string error;
    ExportBook b;
    b.path = path;
    b.open = openbook(path, codepage, error);
    if (!b.open) {
      messages_.add(path, error);
      status_ = kTrouble;
      continue;
    }
    if (!b.open->warning.empty()) messages_.add(path, b.open->warning);
    FileId id;
    if (regularfileid(path, id)) inputs_.push_back(id);
    std::string name = foldername(path);
    for (int k = 2; !taken.insert(asciilower(name)).second; ++k)
      name = foldername(path) + "-" + std::to_string(k);
    b.entry.folder = name;
    summarize(b);
    b.release();
    books_.push_back(std::move(b));
  }
  // When no book can be read, nothing is written: a site already there
  // stays as it was, and none is begun.
  if (books_.empty()) return kTrouble;
  std::string error;
  if (!root_.make(dir_, error)) {
    messages_.add(dir_, error);
    return kTrouble;
  }
  // The books of an earlier export stay, but for those whose folders the
  // books exported now take.
  std::vector<LibraryEntry> library;
  for (const LibraryEntry& e : readmanifest(root_)) {
    bool replaced = false;
    for (const ExportBook& b : books_) replaced = replaced || b.entry.folder == e.folder;
    if (!replaced) library.push_back(e);
  }
  for (size_t n = 0; n < books_.size(); ++n) {
    const Outcome outcome = exportbook(n);
    if (outcome == Outcome::Failed) return kTrouble;
    if (outcome == Outcome::Written) library.push_back(books_[n].entry);
  }
  std::string manifest;
  for (const LibraryEntry& e : library)
    manifest += e.folder + "\t" + manifestfield(e.file) + "\t" + std::to_string(e.headings) + "\t" +
                manifestfield(e.title) + "\n";
  if (!writeindex(library) || !writesearch(library) || !write(root_, kManifest, manifest)) return kTrouble;
  return status_;
}

// The search page and its scripts: the index of every book of the site,
// a script per book (BOOK/words.js) that search-index.js starts the list
// for.
bool Exporter::writesearch(const std::vector<LibraryEntry>& library) {
  std::string search = pagehead("Search", "") + "<script src=\"search-index.js\"></script>\n";
  for (const LibraryEntry& e : library) search += "<script src=\"" + e.folder + "/words.js\"></script>\n";
  search +=
      "<script src=\"search.js\"></script>\n</head>\n"
      "<body>\n<nav><a href=\"index.html\">Library</a></nav>\n<main>\n<h1>Search</h1>\n"
      "<form method=\"get\" action=\"search.html\"><p><input type=\"search\" name=\"q\" id=\"q\"/> "
      "<button type=\"submit\">Search</button></p></form>\n"
      "<p>Every word is found, in any case, also inside longer words; \"quoted words\" only as a "
      "phrase.</p>\n<p id=\"summary\"></p>\n<ol id=\"results\" "
      "class=\"results\"></ol>\n</main>\n</body>\n</html>\n";
  return write(root_, "search-index.js", "var ipfdocIndex = {\"books\": []};\n") &&
         write(root_, "search.js",
               "var ipfdocArabic = " + arabicbases_js() + ";\n" + kQueryKeysScript + kQueryTermsScript +
                   kSearchScript) &&
         write(root_, "search.html", search);
}

Exporter::Outcome Exporter::exportbook(size_t n) {
  ExportBook& b = books_[n];
  std::string error;
  b.open = openbook(b.path, codepage_, error);
  if (!b.open || b.open->book.headcount() != b.entry.headings) {
    // Gone or changed since the first pass: left out, the others go on.
    messages_.add(b.path, b.open ? say::kChangedBetweenPasses : error);
    b.release();
    status_ = kTrouble;
    return Outcome::Left;
  }
  b.prepare();
  const Outcome written = writebook(n);
  b.release();
  return written;
}

// Writes the pages, pictures, contents and word index of book n, which
// is open and prepared.
Exporter::Outcome Exporter::writebook(size_t n) {
  ExportBook& b = books_[n];
  std::string error;
  const ipf::Book& book = b.open->book;
  Folder folder;
  if (!folder.inner(root_, b.entry.folder, error)) {
    messages_.add(root_.path(b.entry.folder), error);
    return Outcome::Failed;
  }
  clearfolder(folder, inputs_);
  book_ = &folder;
  pictures_.clear();
  images_ = Folder();
  budget_.emplace(book.file().size());
  HtmlTargets targets;
  targets.heading = [&](uint32_t i) -> std::string {
    if (i >= book.headcount() || !haspage(book, i)) return "";
    return whole_ ? "#h" + std::to_string(i + 1) : b.href(i);
  };
  targets.title = [&](uint32_t i) { return i < b.titles.size() ? b.titles[i] : ""; };
  targets.external = [&, n](uint8_t other, const std::string& id, std::string& href, std::string& name) {
    external(n, other, id, href, name);
  };
  targets.picture = [&, n](uint32_t offset, const std::string& alt) {
    std::string img = picture(n, offset);
    const std::string generic = "alt=\"picture\"";
    size_t at = img.find(generic);
    if (at != std::string::npos) img.replace(at, generic.size(), "alt=\"" + htmlescape(alt) + "\"");
    return img;
  };
  targets.popup = [&](uint32_t i) -> std::string {
    // The whole book holds its footnotes in their places.
    if (whole_ || book.level(i) != 0 || !haspage(book, i)) return "";
    if (std::find(popups_.begin(), popups_.end(), i) == popups_.end()) {
      if (popups_.size() >= kPopups) return "";
      popups_.push_back(i);
    }
    return "fn" + std::to_string(i + 1);
  };
  HtmlLayout layout(book, b.words, targets);
  // The word index is made on the second processor while the pages are
  // written: it reads only the book and what BookPages::prepare() made of
  // it.
  // words.js and text.js are written by the word index's thread as it
  // makes them.
  WordIndex index;
  NewFile words, texts;
  for (auto [file, name] : {std::pair<NewFile*, const char*>{&words, "words.js"}, {&texts, "text.js"}})
    if (!file->open(folder, name, inputs_, error)) {
      messages_.add(folder.path(name), error);
      return Outcome::Failed;
    }
  bool pages = true;
  ipf::alongside([&] { wordindex(b, words, texts, index); },
                 [&] {
                   std::string html;  // one buffer for every page, which keeps its room
                   for (uint32_t i = 0; i < book.headcount() && pages; i = b.ends[i]) {
                     if (!haspage(book, i)) continue;
                     // A page goes to its file as it is laid out, in pieces when a
                     // heading expands to megabytes.
                     const std::string name = b.pagefile(i);
                     NewFile file;
                     bool written = file.open(folder, name, inputs_, error);
                     layout.onspill([&](std::string& s) {
                       written = written && file.append(s, error);
                       s.clear();
                     });
                     if (written) page(n, i, layout, html);
                     if (!written || !file.append(html, error) || !file.finish(error)) {
                       messages_.add(folder.path(name), error);
                       pages = false;
                     }
                   }
                   pages = pages && wholebook(n, folder, layout, html);
                   layout.onspill(nullptr);
                 });
  if (!pages) return Outcome::Failed;
  if (index.error.empty() && !words.finish(index.error)) index.file = "words.js";
  if (index.error.empty() && !texts.finish(index.error)) index.file = "text.js";
  if (!index.error.empty()) {
    messages_.add(folder.path(index.file), index.error);
    return Outcome::Failed;
  }
  if (budget_->refused()) messages_.add(b.open->path, overbudget(*budget_));
  if (index.cutat != UINT32_MAX) messages_.add(b.open->path, say::wordindexcut(index.cutat));
  if (budget_->refused() || index.cutat != UINT32_MAX || reportdamage(*b.open, messages_)) status_ = kTrouble;
  return write(folder, "toc.js", tocscript(b)) && write(folder, "index.html", contents(b)) &&
                 write(folder, "book-index.html", indexpage(b))
             ? Outcome::Written
             : Outcome::Failed;
}

// The links of every page of a book: its contents, its index, the whole
// book on one page, the search (with a box, at the top of a page); `here`
// is the one of them being written, not linked.
std::string Exporter::booknav(const ExportBook& b, const char* here) {
  std::string nav;
  auto item = [&](const char* file, const char* label) {
    if (std::strcmp(here, file) != 0) nav += std::string("<a href=\"") + file + "\">" + label + "</a>";
  };
  item("index.html", "Contents");
  if (b.open->book.header().indexcount) item("book-index.html", "Index");
  item("all.html", "Whole book");
  nav += "<a href=\"../search.html\">Search</a>";
  return nav;
}

// BOOK/all.html: every heading that has a page, in book order, each once,
// its links leading within the page: for printing, saving, or reading in
// one scroll.
bool Exporter::wholebook(size_t n, const Folder& folder, HtmlLayout& layout, std::string& html) {
  const ExportBook& b = books_[n];
  const ipf::Book& book = b.open->book;
  const std::string booktitle = htmlescape(b.entry.title);
  std::string error;
  NewFile file;
  bool written = file.open(folder, "all.html", inputs_, error);
  layout.onspill([&](std::string& s) {
    written = written && file.append(s, error);
    s.clear();
  });
  html.clear();
  html += pagehead(booktitle, "../", b.open.get());
  html += "</head>\n<body>\n<nav class=\"path\"><a href=\"../index.html\">Library</a> \u203a " + booktitle +
          "</nav>\n<nav>" + booknav(b, "all.html") + "</nav>\n<main>\n<h1>" + booktitle + "</h1>\n";
  whole_ = true;
  for (uint32_t i = 0; i < book.headcount() && written; ++i) {
    if (!haspage(book, i)) continue;
    const std::string h = std::to_string(std::min(6u, 1 + std::max(1u, book.level(i))));
    html +=
        "<h" + h + " id=\"h" + std::to_string(i + 1) + "\">" + htmlescape(b.titles[i]) + "</h" + h + ">\n";
    // Each heading once: one shown in place is shown where it is opened.
    if (b.under[i] >= 0)
      html += shownin(b, uint32_t(b.under[i]), "#h" + std::to_string(b.under[i] + 1));
    else
      layout.heading(i, html);
  }
  whole_ = false;
  html += "</main>\n</body>\n</html>\n";
  if (!written || !file.append(html, error) || !file.finish(error)) {
    messages_.add(folder.path("all.html"), error);
    return false;
  }
  return true;
}

// The page that starts with heading `first`: its path, the way to the
// pages before, after and above, its headings, and the sub-headings that
// have pages of their own.
void Exporter::page(size_t n, uint32_t first, HtmlLayout& layout, std::string& out) {
  const ExportBook& b = books_[n];
  const ipf::Book& book = b.open->book;
  const std::string booktitle = htmlescape(b.entry.title);
  auto link = [&](uint32_t h) { return "<a href=\"" + b.href(h) + "\">" + htmlescape(b.titles[h]) + "</a>"; };

  out.clear();
  popups_.clear();
  out += pagehead(htmlescape(b.titles[first]) + " \u2014 " + booktitle, "../", b.open.get());
  // The pane marks the page's first heading of the contents or, on a page
  // of none, the heading it belongs to.
  int64_t at = b.tree[first];
  for (uint32_t i = b.ends[first]; i-- > first;)
    if (intree(book, i)) at = i;
  out += "</head>\n<body class=\"bookpage\"";
  if (at >= 0) out += " data-at=\"" + b.href(uint32_t(at)) + "\"";
  out +=
      ">\n<nav id=\"pane\" class=\"pane\"><a href=\"index.html\">Contents</a></nav>\n<div class=\"page\">\n"
      "<nav class=\"path\"><a href=\"../index.html\">Library</a> \u203a <a href=\"index.html\">" +
      booktitle + "</a>";
  std::vector<uint32_t> path;
  for (int64_t p = b.parents[first]; p >= 0 && path.size() < 16; p = b.parents[size_t(p)])
    path.push_back(uint32_t(p));
  for (size_t k = path.size(); k-- > 0;) out += " \u203a " + link(path[k]);
  out += "</nav>\n";

  // Previous and next among the pages of the contents, which leaves out
  // footnotes and hidden headings; up to the heading this one belongs to,
  // or the contents.
  std::string nav = "<nav class=\"pn\">";
  const bool shown = b.onpath(first);
  if (shown) {
    for (uint32_t p = first; p-- > 0;)
      if (b.pages[p] != kNoPage && b.onpath(b.pages[p])) {
        nav += "<a rel=\"prev\" href=\"" + b.pagefile(b.pages[p]) + "\">Previous</a>";
        break;
      }
  }
  nav += b.parents[first] >= 0 ? "<a rel=\"up\" href=\"" + b.href(uint32_t(b.parents[first])) + "\">Up</a>"
                               : "<a rel=\"up\" href=\"index.html\">Contents</a>";
  if (shown) {
    for (uint32_t q = b.ends[first]; q < book.headcount(); q = b.ends[q])
      if (b.onpath(q)) {
        nav += "<a rel=\"next\" href=\"" + b.pagefile(q) + "\">Next</a>";
        break;
      }
  }
  nav += booknav(b, b.parents[first] >= 0 ? "" : "index.html");
  // The search box at the top.
  out += nav +
         "<form class=\"find\" action=\"../search.html\"><input type=\"search\" name=\"q\" "
         "placeholder=\"Search\" aria-label=\"Search the library\"/></form></nav>\n";
  nav += "</nav>\n";
  out += "<main>\n";
  for (uint32_t i = first; i < b.ends[first]; ++i) {
    std::string h =
        std::to_string(std::min(6u, 1 + book.level(i) - std::min(book.level(i), book.level(first))));
    out += "<h" + h + " id=\"h" + std::to_string(i + 1) + "\">" + htmlescape(b.titles[i]) + "</h" + h + ">\n";
    // A heading that one before it on the page shows in place is not
    // shown twice.
    if (b.under[i] >= int64_t(first))
      out += shownin(b, uint32_t(b.under[i]), b.href(uint32_t(b.under[i])));
    else
      layout.heading(i, out);
  }
  // The footnotes that its links open in place, which may link to more.
  for (size_t k = 0; k < popups_.size(); ++k) {
    const uint32_t f = popups_[k];
    out += "<aside class=\"popup\" id=\"fn" + std::to_string(f + 1) +
           "\" popover=\"\">\n<p class=\"opened\">" + link(f) + "</p>\n";
    layout.heading(f, out);
    out += "</aside>\n";
  }
  std::string children;
  for (uint32_t c = b.ends[first]; c < book.headcount() && book.level(c) > book.level(first); ++c)
    if (b.parents[c] == int64_t(first) && haspage(book, c)) children += "<li>" + link(c) + "</li>\n";
  if (!children.empty()) out += "<ul class=\"sub\">\n" + children + "</ul>\n";
  out += "</main>\n" + nav +
         "</div>\n<script src=\"toc.js\"></script>\n<script src=\"../ipfdoc.js\"></script>\n";
  out += "</body>\n</html>\n";
}

// The contents: headings of level 1 and more that the book does not
// hide, as nested lists, each with sub-headings a <details> that opens on
// a click. A hidden heading is reached through the links that lead to it
// (the Control Program reference hides each function's parameter pages).
std::string Exporter::contents(const ExportBook& b) {
  const ipf::Book& book = b.open->book;
  const std::string booktitle = htmlescape(b.entry.title);
  std::string out = pagehead(booktitle, "../", b.open.get());
  out += "</head>\n<body>\n<nav class=\"path\"><a href=\"../index.html\">Library</a> \u203a " + booktitle +
         "</nav>\n<nav>" + booknav(b, "index.html") + "</nav>\n";
  out += "<main>\n<h1>" + booktitle + "</h1>\n<ul class=\"toc\">\n";
  // A heading's children are the headings whose parent it is; they follow
  // it in book order, so the tree is written with a stack of open lists.
  std::vector<uint32_t> open;
  auto close = [&](int64_t parent) {
    while (!open.empty() && int64_t(open.back()) != parent) {
      out += "</ul></details></li>\n";
      open.pop_back();
    }
  };
  const std::vector<int64_t>& parents = b.tree;
  for (uint32_t i = 0; i < book.headcount(); ++i) {
    if (!intree(book, i)) continue;
    close(parents[i]);
    uint32_t next = i + 1;
    while (next < book.headcount() && !intree(book, next)) ++next;
    bool haschildren = next < book.headcount() && parents[next] == int64_t(i);
    std::string a = "<a href=\"" + b.href(i) + "\">" + htmlescape(b.titles[i]) + "</a>";
    if (haschildren) {
      // The first level is open: the book's parts at a glance.
      out += std::string("<li><details") + (parents[i] < 0 ? " open=\"open\"" : "") + "><summary>" + a +
             "</summary><ul>\n";
      open.push_back(i);
    } else {
      out += "<li>" + a + "</li>\n";
    }
  }
  close(-1);
  out += "</ul>\n</main>\n</body>\n</html>\n";
  return out;
}

// BOOK/toc.js: the contents for the pane beside the text, a heading per
// entry: its depth in the tree, its address and its title.
std::string Exporter::tocscript(const ExportBook& b) {
  const ipf::Book& book = b.open->book;
  std::vector<uint32_t> depth(book.headcount(), 0);
  std::string js = "var ipfdocToc = [\n";
  for (uint32_t i = 0; i < book.headcount(); ++i) {
    if (!intree(book, i)) continue;
    if (b.tree[i] >= 0) depth[i] = depth[size_t(b.tree[i])] + 1;
    js += "[" + std::to_string(depth[i]) + "," + jsstring(b.href(i)) + "," + jsstring(b.titles[i]) + "],\n";
  }
  js += "];\n";
  return js;
}

// BOOK/book-index.html: the book's index, by letter, each entry a link to
// the heading it leads to, or its text over links to each of its
// headings; second-level entries under their first-level entry.
std::string Exporter::indexpage(const ExportBook& b) {
  const std::string booktitle = htmlescape(b.entry.title);
  const std::vector<IndexEntry> entries = readindex(*b.open);
  std::string out = pagehead("Index \u2014 " + booktitle, "../", b.open.get());
  out +=
      "</head>\n<body>\n<nav class=\"path\"><a href=\"../index.html\">Library</a> \u203a <a "
      "href=\"index.html\">" +
      booktitle + "</a></nav>\n<nav>" + booknav(b, "book-index.html") + "</nav>\n<main>\n<h1>Index</h1>\n";
  if (entries.empty()) return out + "<p>This book has no index.</p>\n</main>\n</body>\n</html>\n";
  return out + indexlists(b, entries) + "</main>\n</body>\n</html>\n";
}

// The book's part of search-index.js: its folder, titles, levels, the
// page of each heading, and each key (reader/fulltext/indexwords.h) with
// the headings that hold it in their text, as `ipfdoc text` shows it, or
// their title: a heading, then minus the times it holds the key when
// that is more than once. And BOOK/text.js: each heading's text with its
// white space collapsed, up to kContextText bytes, for the search's lines
// of context and its phrases; the headings cut short are listed.
void Exporter::wordindex(const ExportBook& b, NewFile& wordsfile, NewFile& texts, WordIndex& index) {
  const ipf::Book& book = b.open->book;
  const uint32_t count = book.headcount();
  // Each key once, in a hash table of views into `keys` (which keeps
  // them where they are), with the headings that hold it and how often.
  // A heading's keys are what its expansion makes of the book: a small
  // book whose headings list the same sections of many words over and
  // over would make an index of gigabytes. The pairs of a key and a
  // heading are held to kIndexPairsPerByte per byte of the book; the
  // headings past that are left out of the index, with a message.
  // A key's headings are a list of heading numbers, each followed, when
  // the heading holds the key more than once, by kTimes | how often.
  std::deque<std::string> keys;
  std::unordered_map<std::string_view, uint32_t> slots;
  std::vector<std::vector<uint32_t>> holders;
  const uint64_t budget = kIndexPairsPerByte * book.file().size() + kIndexPairsFloor;
  uint64_t pairs = 0;
  uint32_t heading = 0;
  auto add = [&](std::string_view key) {
    if (index.cutat <= heading) return;
    auto at = slots.find(key);
    if (at != slots.end()) {
      std::vector<uint32_t>& h = holders[at->second];
      const bool times = h.back() & kTimes;
      if (h[h.size() - (times ? 2 : 1)] == heading) {
        if (times)
          ++h.back();
        else
          h.push_back(kTimes | 2);
        return;
      }
    }
    if (++pairs > budget) {
      index.cutat = heading;
      return;
    }
    if (at == slots.end()) {
      keys.emplace_back(key);
      at = slots.emplace(keys.back(), uint32_t(holders.size())).first;
      holders.emplace_back();
    }
    holders[at->second].push_back(heading);
  };
  // The words as prepare() converted them: the code page's converter is
  // the other thread's.
  Dictionary words;
  for (const std::string& w : b.words) words.add(w);
  Layout layout(book, words, Layout::kUnbounded);
  std::string text;  // of the heading being read
  bool cut = false;
  std::vector<uint32_t> cuts;
  auto keep = [&](const std::string& piece) {
    for (char c : piece) {
      const bool blank = c == ' ' || c == '\n' || c == '\t';
      if (blank && (text.empty() || text.back() == ' ')) continue;
      if (text.size() >= kContextText) {
        cut = true;
        return;
      }
      text += blank ? ' ' : c;
    }
  };
  // A heading's text is taken a part at a time: its expansion may be far
  // larger than the book.
  layout.onspill([&](std::string& out) {
    eachkey(searchfold(out, true), add);
    keep(out);
    out.clear();
  });
  // text.js goes to its file as it is made.
  std::string json = "ipfdocTexts[" + jsstring(b.entry.folder) + "] = JSON.parse('{\"text\": [";
  // What is made goes to its file in pieces of about kSpillAt bytes.
  auto flush = [&](NewFile& file, const char* name, std::string& piece) {
    if (index.error.empty() && !file.append(piece, index.error)) index.file = name;
    piece.clear();
  };
  std::string out;
  for (heading = 0; heading < count; ++heading) {
    // A footnote's title is the export's stand-in, not the book's.
    if (book.level(heading) > 0) eachkey(searchfold(b.bare(heading), true), add);
    text.clear();
    cut = false;
    if (haspage(book, heading)) {
      out.clear();
      layout.heading(heading, out);
      eachkey(searchfold(out, true), add);
      keep(out);
    }
    if (cut) wholecharacters(text);
    if (!text.empty() && text.back() == ' ') text.pop_back();
    if (cut) cuts.push_back(heading);
    json += heading ? "," : "";
    json += inliteral(jsstring(text));
    if (json.size() >= kSpillAt) flush(texts, "text.js", json);
  }
  json += "], \"cut\": [";
  for (size_t k = 0; k < cuts.size(); ++k) json += (k ? "," : "") + std::to_string(cuts[k]);
  json += "]}');\n";
  flush(texts, "text.js", json);

  // words.js, its strings put in the script's string as they are written.
  std::string js = "ipfdocIndex.books.push(JSON.parse('{\"dir\": " + inliteral(jsstring(b.entry.folder)) +
                   ", \"title\": " + inliteral(jsstring(b.entry.title)) + ", \"titles\": [";
  for (uint32_t i = 0; i < count; ++i) {
    if (i) js += ',';
    js += inliteral(jsstring(b.titles[i]));
  }
  js += "], \"levels\": [";
  for (uint32_t i = 0; i < count; ++i) js += (i ? "," : "") + std::to_string(book.level(i));
  js += "], \"pages\": [";
  for (uint32_t i = 0; i < count; ++i)
    js += (i ? "," : "") + (b.pages[i] == kNoPage ? std::string("-1") : std::to_string(b.pages[i]));
  js += "], \"words\": {";
  // In the order of the keys, so that a book gives the same index each time.
  std::vector<std::pair<std::string_view, uint32_t>> sorted(slots.begin(), slots.end());
  std::sort(sorted.begin(), sorted.end());
  bool firstkey = true;
  for (const auto& [key, slot] : sorted) {
    if (!firstkey) js += ',';
    js += inliteral(jsstring(std::string(key)));
    js += ": [";
    firstkey = false;
    for (size_t k = 0; k < holders[slot].size(); ++k) {
      const uint32_t v = holders[slot][k];
      char number[16];
      int len = std::snprintf(number, sizeof number, v & kTimes ? ",-%u" : k ? ",%u" : "%u", v & ~kTimes);
      js.append(number, size_t(len));
    }
    js += ']';
    std::vector<uint32_t>().swap(holders[slot]);  // what is written is let go
    if (js.size() >= kSpillAt) flush(wordsfile, "words.js", js);
  }
  js += "}}'));\n";
  flush(wordsfile, "words.js", js);
}

std::string Exporter::picture(size_t n, uint32_t offset) {
  auto known = pictures_.find(offset);
  if (known != pictures_.end()) return known->second;
  const ExportBook& b = books_[n];
  const ipf::Book& book = b.open->book;
  Picture p;
  std::string error, markup = "<span class=\"nopic\">[picture]</span>", png;
  const uint32_t refused = budget_->refused();
  if (!decodepicture(book.file(), uint64_t(book.header().imagebase) + offset, p, error, &*budget_) ||
      !encodepng(p, png, error)) {
    if (budget_->refused() == refused) messages_.add(b.open->path, say::picture(offset, error));
    status_ = kTrouble;
  } else if ((images_.isopen() || images_.inner(*book_, "images", error)) &&
             writenew(images_, picturename(offset), png, inputs_, error)) {
    markup = "<img src=\"images/" + picturename(offset) + "\" width=\"" + std::to_string(p.width) +
             "\" height=\"" + std::to_string(p.height) + "\" alt=\"picture\"/>";
  } else {
    messages_.add(images_.isopen() ? images_.path(picturename(offset)) : book_->path("images"), error);
    status_ = kTrouble;
  }
  pictures_[offset] = markup;
  return markup;
}

// A link into another book: resolved when that book is exported too (by
// file name, any case, any folder), by its panel number or panel name.
void Exporter::external(size_t n, uint8_t other, const std::string& id, std::string& href,
                        std::string& name) {
  const OpenBook& from = *books_[n].open;
  const std::vector<std::string>& ext = from.book.externalbooks();
  if (other >= ext.size()) return;
  const std::string file = basename(ext[other]);
  name = from.text(reinterpret_cast<const uint8_t*>(file.data()), file.size());
  // Each link is resolved once: a panel name is looked up word by word.
  auto known = links_.find({asciilower(file), id});
  if (known != links_.end()) {
    href = known->second;
    return;
  }
  std::string& resolved = links_[{asciilower(file), id}];
  for (const ExportBook& target : books_) {
    if (asciilower(basename(target.path)) != asciilower(file)) continue;
    bool number = !id.empty() && id.size() <= 5 && id.find_first_not_of("0123456789") == std::string::npos;
    int64_t heading = -1;
    if (number && std::stoul(id) <= 0xFFFF) {
      auto found = target.numbers.find(uint16_t(std::stoul(id)));
      if (found != target.numbers.end()) heading = found->second;
    } else {
      auto found = target.names.find(asciilower(id));
      if (found != target.names.end()) heading = found->second;
    }
    resolved =
        "../" + target.entry.folder + "/" + (heading >= 0 ? target.href(uint32_t(heading)) : "index.html");
    break;
  }
  href = resolved;
}

bool Exporter::writeindex(const std::vector<LibraryEntry>& library) {
  std::string out = pagehead("Library", "");
  out += "</head>\n<body>\n<nav><a href=\"search.html\">Search</a></nav>\n<main>\n<h1>Library</h1>\n";
  out += "<table>\n<tr><th>Title</th><th>Index</th><th>File</th><th>Headings</th></tr>\n";
  for (const LibraryEntry& e : library)
    out += "<tr><td><a href=\"" + e.folder + "/index.html\">" + htmlescape(e.title) +
           "</a></td><td><a href=\"" + e.folder + "/book-index.html\">Index</a></td><td>" +
           htmlescape(e.file) + "</td><td>" + std::to_string(e.headings) + "</td></tr>\n";
  out += "</table>\n</main>\n</body>\n</html>\n";
  std::string error, png;
  if (!encodepng(icon(), png, error)) {
    messages_.add(root_.path("icon.png"), error);
    return false;
  }
  return write(root_, "icon.png", png) && write(root_, "index.html", out) &&
         write(root_, "ipfdoc.css", sitestyle()) &&
         write(root_, "ipfdoc.js", std::string(kQueryTermsScript) + kPageScript);
}

}  // namespace

int html(const std::vector<std::string>& paths, const std::string& folder, int codepage, Messages& messages) {
  // A site of many books keeps freed memory for the next book, as the
  // searches over many books do; one book frees it, which keeps the peak
  // of a big book's export down.
  std::optional<ipf::ManyBooks> many;
  if (paths.size() > 1) many.emplace();
  return Exporter(folder, messages).run(paths, codepage);
}

}  // namespace ipfdoc

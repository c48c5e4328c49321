// ipfdoc epub: each book as one EPUB 3 file, a zip archive of
//
//   mimetype                  "application/epub+zip", first and stored
//   META-INF/container.xml    where the package document is
//   EPUB/hN.xhtml             the pages, as the web export cuts the book
//                             (reader/html/bookpages.h), without the site's
//                             navigation and scripts
//   EPUB/images/X.png         the pictures, named by their offset
//   EPUB/book-index.xhtml     the book's index
//   EPUB/nav.xhtml            the contents, as the navigation document
//   EPUB/book.css             the style sheet (reader/html/style.h)
//   EPUB/package.opf          the metadata, the files and the reading order
//
// Each entry goes to the archive as it is made, a page in pieces when it
// is long; the package document, which lists them all, comes last. The
// same book gives the same archive: fixed times, order and identifier.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "os/os.h"
#include "reader/bookindex.h"
#include "reader/commands.h"
#include "reader/epub/zipwriter.h"
#include "reader/fold.h"
#include "reader/html/bookpages.h"
#include "reader/html/htmllayout.h"
#include "reader/html/style.h"
#include "reader/names.h"
#include "reader/outputfile.h"
#include "reader/picture.h"
#include "reader/png.h"
#include "version.h"

namespace ipfdoc {

namespace {

const char kGenerator[] = "ipfdoc " IPF_VERSION;

std::string basename(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file name of a book's EPUB: its own with ".epub" for its extension.
std::string epubname(const std::string& path) {
  std::string name = basename(path);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return (name.empty() ? "book" : name) + ".epub";
}

// A stable identifier of the book's bytes, read in `codepage`: a UUID of
// the custom kind (version 8) made of two 64-bit FNV-1a hashes of the
// file, which tell books apart, not guard them.
std::string bookuuid(const ipf::Bytes& file, int codepage) {
  uint64_t a = 0xcbf29ce484222325u ^ uint64_t(codepage), b = 0x84222325cbf29ce4u ^ uint64_t(codepage);
  for (uint64_t at = 0; at < file.size(); at += ipf::Bytes::kRun) {
    const size_t n = size_t(std::min<uint64_t>(ipf::Bytes::kRun, file.size() - at));
    const uint8_t* p = file.run(at, n);
    for (size_t k = 0; k < n; ++k) {
      a = (a ^ p[k]) * 0x100000001b3u;
      b = (b ^ p[k] ^ 0x5a) * 0x100000001b3u;
    }
  }
  b = (b & ~(uint64_t(0xF) << 60)) | (uint64_t(0x8) << 60);  // the version, in the third group
  char s[40];
  std::snprintf(s, sizeof s, "%08x-%04x-%04x-%04x-%012llx", unsigned(a >> 32), unsigned(a >> 16 & 0xFFFF),
                unsigned(b >> 48), unsigned((b >> 32 & 0x3FFF) | 0x8000),
                static_cast<unsigned long long>(a & 0xFFFF) << 32 | (b & 0xFFFFFFFF));
  return s;
}

// The time the EPUB says it was made: SOURCE_DATE_EPOCH where a build
// sets it, else the book's modification time, so that the same book makes
// the same file.
std::string modified(const std::string& path) {
  int64_t when = 0;
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  ipf::os::Info info;
  if (epoch && *epoch && std::strspn(epoch, "0123456789") == std::strlen(epoch) && std::strlen(epoch) < 12)
    when = std::strtoll(epoch, nullptr, 10);
  else if (ipf::os::stat(path, info))
    when = info.modified;
  // The civil date of the day, counted in eras of 400 years from
  // 0000-03-01, so that a leap day ends each year of the count.
  int64_t days = when / 86400, second = when % 86400;
  if (second < 0) second += 86400, --days;
  days += 719468;  // from 0000-03-01 to 1970-01-01
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097, day = days - era * 146097;
  const int64_t year = (day - day / 1460 + day / 36524 - day / 146096) / 365;
  const int64_t inyear = day - (365 * year + year / 4 - year / 100), month = (5 * inyear + 2) / 153;
  const int64_t m = month < 10 ? month + 3 : month - 9, y = year + era * 400 + (m <= 2);
  if (y < 1900 || y > 9999) return "1970-01-01T00:00:00Z";
  char s[32];
  std::snprintf(s, sizeof s, "%04d-%02d-%02dT%02d:%02d:%02dZ", int(y), int(m),
                int(inyear - (153 * month + 2) / 5 + 1), int(second / 3600), int(second / 60 % 60),
                int(second % 60));
  return s;
}

// The start of an XHTML document of the book.
std::string xhtmlhead(const std::string& title, const std::string& lang, bool rtl) {
  std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n<html "
      "xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\"";
  if (!lang.empty()) head += " lang=\"" + lang + "\" xml:lang=\"" + lang + "\"";
  if (rtl) head += " dir=\"rtl\"";
  return head + ">\n<head>\n<meta charset=\"utf-8\"/>\n<title>" + title +
         "</title>\n<link rel=\"stylesheet\" type=\"text/css\" href=\"book.css\"/>\n</head>\n";
}

const char kContainer[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
    "<rootfiles>\n<rootfile full-path=\"EPUB/package.opf\" media-type=\"application/oebps-package+xml\"/>\n"
    "</rootfiles>\n</container>\n";

// The footnotes a page holds as notes, at most: a link to any further one
// leads to its page.
constexpr size_t kNotes = 64;

class Ebook {
 public:
  Ebook(BookPages& b, ZipWriter& zip, Messages& messages) : b_(b), zip_(zip), messages_(messages) {}
  // Writes the archive; false when writing failed. Trouble with the book
  // itself is reported and makes `damaged`.
  bool write(bool& damaged);

 private:
  bool entry(const std::string& name, const std::string& bytes);
  bool page(uint32_t first, HtmlLayout& layout, std::string& out);
  std::string picture(uint32_t offset, const std::string& alt);
  void external(uint8_t other, const std::string& id, std::string& name);
  std::string nav(const std::string& title, bool index);
  std::string indexpage(const std::vector<IndexEntry>& entries);
  std::string package(const std::string& title, bool index);

  BookPages& b_;
  ZipWriter& zip_;
  Messages& messages_;
  std::string lang_;
  bool rtl_ = false;
  bool damaged_ = false;
  std::optional<PictureBudget> budget_;
  std::map<uint32_t, std::string> pictures_;                // offset -> its markup
  std::vector<std::pair<std::string, std::string>> fresh_;  // PNGs that the page being written shows first
  std::vector<std::string> images_;                         // the PNG files, in the order written
  std::vector<uint32_t> notes_;                             // footnotes of the page being written
};

bool Ebook::entry(const std::string& name, const std::string& bytes) {
  return zip_.begin(name) && zip_.write(bytes) && zip_.end();
}

bool Ebook::write(bool& damaged) {
  const ipf::Book& book = b_.open->book;
  lang_ = language(b_.open->codepagenumber, book.country());
  rtl_ = righttoleft(b_.open->codepagenumber);
  budget_.emplace(book.file().size());
  const ipf::Header& h = book.header();
  std::string title =
      printable(b_.open->text(h.title, strnlen(reinterpret_cast<const char*>(h.title), sizeof h.title)));
  if (title.find_first_not_of(' ') == std::string::npos) title = printable(basename(b_.open->path));

  HtmlTargets targets;
  targets.heading = [&](uint32_t i) -> std::string {
    return i < book.headcount() && haspage(book, i) ? b_.href(i) : "";
  };
  targets.title = [&](uint32_t i) { return i < b_.titles.size() ? b_.bare(i) : ""; };
  targets.external = [&](uint8_t other, const std::string& id, std::string&, std::string& name) {
    external(other, id, name);
  };
  targets.picture = [&](uint32_t offset, const std::string& alt) { return picture(offset, alt); };
  targets.popup = [&](uint32_t i) -> std::string {
    if (book.level(i) != 0 || !haspage(book, i)) return "";
    if (std::find(notes_.begin(), notes_.end(), i) == notes_.end()) {
      if (notes_.size() >= kNotes) return "";
      notes_.push_back(i);
    }
    return "fn" + std::to_string(i + 1);
  };
  targets.noterefs = true;
  HtmlLayout layout(book, b_.words, targets);

  // The mimetype first and stored, which lets a reader know the file by
  // its first bytes.
  bool ok = zip_.begin("mimetype", false) && zip_.write("application/epub+zip") && zip_.end() &&
            entry("META-INF/container.xml", kContainer) && entry("EPUB/book.css", ebookstyle());
  std::string out;
  for (uint32_t i = 0; ok && i < book.headcount(); i = b_.ends[i])
    if (haspage(book, i)) ok = page(i, layout, out);
  const std::vector<IndexEntry> entries = readindex(*b_.open);
  // The index page is there when the book has an index, and stands in the
  // contents of a book that has no heading to list.
  bool anyintree = false;
  for (uint32_t i = 0; i < book.headcount() && !anyintree; ++i) anyintree = intree(book, i);
  const bool index = !entries.empty() || !anyintree;
  ok = ok && (!index || entry("EPUB/book-index.xhtml", indexpage(entries))) &&
       entry("EPUB/nav.xhtml", nav(title, index)) && entry("EPUB/package.opf", package(title, index)) &&
       zip_.finish();
  if (budget_->refused()) {
    messages_.add(b_.open->path, overbudget(*budget_));
    damaged_ = true;
  }
  damaged = damaged_;
  return ok;
}

// The page that starts with heading `first`: its headings, the footnotes
// that its links open, as notes, and then the pictures it shows first.
bool Ebook::page(uint32_t first, HtmlLayout& layout, std::string& out) {
  const ipf::Book& book = b_.open->book;
  notes_.clear();
  fresh_.clear();
  if (!zip_.begin("EPUB/" + b_.pagefile(first))) return false;
  bool ok = true;
  layout.onspill([&](std::string& s) {
    ok = ok && zip_.write(s);
    s.clear();
  });
  out = xhtmlhead(htmlescape(b_.bare(first)), lang_, rtl_) + "<body>\n";
  for (uint32_t i = first; i < b_.ends[first]; ++i) {
    const std::string h =
        std::to_string(std::min(6u, 1 + book.level(i) - std::min(book.level(i), book.level(first))));
    out += "<h" + h + " id=\"h" + std::to_string(i + 1) + "\">" + htmlescape(b_.bare(i)) + "</h" + h + ">\n";
    if (b_.under[i] >= int64_t(first))
      out += shownin(b_, uint32_t(b_.under[i]), b_.href(uint32_t(b_.under[i])));
    else
      layout.heading(i, out);
  }
  // A footnote's text may link to further footnotes.
  for (size_t k = 0; k < notes_.size(); ++k) {
    const uint32_t f = notes_[k];
    out += "<aside epub:type=\"footnote\" class=\"note\" id=\"fn" + std::to_string(f + 1) + "\">\n";
    // Its title, where the book gives it one.
    const ipf::HeadingEntry e = book.heading(f);
    if (std::string(reinterpret_cast<const char*>(e.title), e.titlesize).find_first_not_of(' ') !=
        std::string::npos)
      out += "<p class=\"opened\">" + htmlescape(b_.bare(f)) + "</p>\n";
    layout.heading(f, out);
    out += "</aside>\n";
  }
  out += "</body>\n</html>\n";
  layout.onspill(nullptr);
  ok = ok && zip_.write(out) && zip_.end();
  // A PNG is deflated already.
  for (const auto& [name, png] : fresh_)
    ok = ok && zip_.begin("EPUB/" + name, false) && zip_.write(png) && zip_.end();
  return ok;
}

std::string Ebook::picture(uint32_t offset, const std::string& alt) {
  auto known = pictures_.find(offset);
  std::string markup;
  if (known != pictures_.end()) {
    markup = known->second;
  } else {
    const ipf::Book& book = b_.open->book;
    Picture p;
    std::string error, png;
    markup = "<span class=\"nopic\">[picture]</span>";
    const uint32_t refused = budget_->refused();
    if (!decodepicture(book.file(), uint64_t(book.header().imagebase) + offset, p, error, &*budget_) ||
        !encodepng(p, png, error)) {
      if (budget_->refused() == refused) messages_.add(b_.open->path, say::picture(offset, error));
      damaged_ = true;
    } else {
      const std::string name = "images/" + picturename(offset);
      markup = "<img src=\"" + name + "\" width=\"" + std::to_string(p.width) + "\" height=\"" +
               std::to_string(p.height) + "\" alt=\"picture\"/>";
      fresh_.emplace_back(name, std::move(png));
      images_.push_back(name);
    }
    pictures_[offset] = markup;
  }
  const std::string generic = "alt=\"picture\"";
  const size_t at = markup.find(generic);
  if (at != std::string::npos) markup.replace(at, generic.size(), "alt=\"" + htmlescape(alt) + "\"");
  return markup;
}

// A link into another book is its text, followed by that book's name.
void Ebook::external(uint8_t other, const std::string&, std::string& name) {
  const std::vector<std::string>& ext = b_.open->book.externalbooks();
  if (other >= ext.size()) return;
  const std::string file = basename(ext[other]);
  name = b_.open->text(reinterpret_cast<const uint8_t*>(file.data()), file.size());
}

// The navigation document: the contents (the headings that have a place
// there, as nested lists), the landmarks, and, hidden, the pages off the
// reading path (footnotes, hidden headings), so that each is reached by
// a link even where none of the book's leads to it.
std::string Ebook::nav(const std::string& title, bool index) {
  const ipf::Book& book = b_.open->book;
  std::string out = xhtmlhead("Contents", lang_, rtl_) + "<body>\n<nav epub:type=\"toc\" id=\"toc\">\n<h1>" +
                    htmlescape(title) + "</h1>\n<ol>\n";
  std::vector<uint32_t> open;  // the headings whose list of children is open
  auto close = [&](int64_t parent) {
    while (!open.empty() && int64_t(open.back()) != parent) {
      out += "</ol></li>\n";
      open.pop_back();
    }
  };
  int64_t start = -1;  // the first page of the reading order
  for (uint32_t i = 0; i < book.headcount(); ++i) {
    if (!intree(book, i)) continue;
    if (start < 0) start = i;
    close(b_.tree[i]);
    uint32_t next = i + 1;
    while (next < book.headcount() && !intree(book, next)) ++next;
    out += "<li><a href=\"" + b_.href(i) + "\">" + htmlescape(b_.bare(i)) + "</a>";
    if (next < book.headcount() && b_.tree[next] == int64_t(i)) {
      out += "<ol>\n";
      open.push_back(i);
    } else {
      out += "</li>\n";
    }
  }
  close(-1);
  if (index) out += "<li><a href=\"book-index.xhtml\">Index</a></li>\n";
  out +=
      "</ol>\n</nav>\n<nav epub:type=\"landmarks\" hidden=\"hidden\">\n<ol>\n"
      "<li><a epub:type=\"toc\" href=\"nav.xhtml#toc\">Contents</a></li>\n";
  if (start >= 0)
    out += "<li><a epub:type=\"bodymatter\" href=\"" + b_.href(uint32_t(start)) + "\">" +
           htmlescape(b_.bare(uint32_t(start))) + "</a></li>\n";
  if (index) out += "<li><a epub:type=\"index\" href=\"book-index.xhtml\">Index</a></li>\n";
  out += "</ol>\n</nav>\n";
  std::string others;
  for (uint32_t i = 0; i < book.headcount(); i = b_.ends[i])
    if (haspage(book, i) && !b_.onpath(i))
      others += "<li><a href=\"" + b_.pagefile(i) + "\">" + htmlescape(b_.bare(i)) + "</a></li>\n";
  if (!others.empty())
    out += "<section id=\"others\" hidden=\"hidden\">\n<h2>Other pages</h2>\n<ol>\n" + others +
           "</ol>\n</section>\n";
  return out + "</body>\n</html>\n";
}

std::string Ebook::indexpage(const std::vector<IndexEntry>& entries) {
  std::string out =
      xhtmlhead("Index", lang_, rtl_) + "<body>\n<section epub:type=\"index\">\n<h1>Index</h1>\n";
  out += entries.empty() ? "<p>This book has no index.</p>\n" : indexlists(b_, entries);
  return out + "</section>\n</body>\n</html>\n";
}

// The package document: what the book is, its files, and the reading
// order: the contents, the pages in book order (those of footnotes and of
// headings the book hides, which the contents leave out, are read only
// through the links to them), the index.
std::string Ebook::package(const std::string& title, bool index) {
  const ipf::Book& book = b_.open->book;
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" "
      "version=\"3.0\" unique-identifier=\"uid\">\n<metadata "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n<dc:identifier id=\"uid\">urn:uuid:" +
      bookuuid(book.file(), b_.open->codepagenumber) + "</dc:identifier>\n<dc:title>" + htmlescape(title) +
      "</dc:title>\n<dc:language>" + (lang_.empty() ? "und" : lang_) +
      "</dc:language>\n<meta property=\"dcterms:modified\">" + modified(b_.open->path) +
      "</meta>\n<meta name=\"generator\" content=\"" + kGenerator +
      "\"/>\n</metadata>\n<manifest>\n"
      "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>\n"
      "<item id=\"css\" href=\"book.css\" media-type=\"text/css\"/>\n";
  std::string spine = std::string("<spine") + (rtl_ ? " page-progression-direction=\"rtl\"" : "") +
                      ">\n<itemref idref=\"nav\"/>\n";
  for (uint32_t i = 0; i < book.headcount(); i = b_.ends[i]) {
    if (!haspage(book, i)) continue;
    const std::string id = "h" + std::to_string(i + 1);
    out += "<item id=\"" + id + "\" href=\"" + b_.pagefile(i) + "\" media-type=\"application/xhtml+xml\"/>\n";
    spine += "<itemref idref=\"" + id + "\"" + (b_.onpath(i) ? "" : " linear=\"no\"") + "/>\n";
  }
  for (const std::string& image : images_)
    out += "<item id=\"p" + image.substr(7, 8) + "\" href=\"" + image + "\" media-type=\"image/png\"/>\n";
  if (index) {
    out += "<item id=\"index\" href=\"book-index.xhtml\" media-type=\"application/xhtml+xml\"/>\n";
    spine += "<itemref idref=\"index\"/>\n";
  }
  return out + "</manifest>\n" + spine + "</spine>\n</package>\n";
}

}  // namespace

int epub(const std::vector<std::string>& paths, const std::string& output, int codepage, Messages& messages) {
  std::vector<FileId> inputs;
  for (const std::string& path : paths) {
    FileId id;
    if (regularfileid(path, id)) inputs.push_back(id);
  }
  // -o names the file of one book; else the EPUBs go into the folder it
  // names, or the current one, by the books' names.
  // A name that ends in a separator is a folder, made when missing.
  ipf::os::Info info;
  const bool tofile = paths.size() == 1 && !output.empty() &&
                      !std::strchr(ipf::os::kSeparators, output.back()) &&
                      !(ipf::os::stat(output, info) && info.kind == ipf::os::Kind::Folder);
  std::string folder = output.empty() ? "." : output;
  if (!tofile && !output.empty()) {
    // Made with its parents. Each EPUB then takes its name by a rename,
    // which replaces what is at the name and writes through no link.
    Folder made;
    std::string error;
    if (!made.make(folder, error)) {
      messages.add(folder, error);
      return kTrouble;
    }
  }
  int status = kDone;
  std::set<std::string> taken;  // the names given, in small letters
  for (const std::string& path : paths) {
    std::string target = output;
    if (!tofile) {
      std::string name = epubname(path);
      for (int k = 2; !taken.insert(asciilower(name)).second; ++k)
        name = epubname(path).insert(epubname(path).size() - 5, "-" + std::to_string(k));
      target = folder + "/" + name;
    }
    BookPages b(".xhtml", "nav.xhtml", false);
    b.open = openreported(path, codepage, messages);
    if (!b.open) {
      status = kTrouble;
      continue;
    }
    b.prepare();
    // A zip archive is written in place, going back to each entry's
    // header: a pipe or a device cannot take one (and opening a FIFO
    // would wait for its reader).
    if (ipf::os::stat(target, info) && info.kind == ipf::os::Kind::Other) {
      messages.add(target, say::kNotSeekable);
      status = kTrouble;
      continue;
    }
    Output out;
    std::string error;
    if (!out.open(target, inputs, error, tofile)) {
      messages.add(target, error);
      status = kTrouble;
      continue;
    }
    // A file open for appending (a shell's >>) would take every write at
    // its end, the entries' headers too.
    const int fd = ipf::os::fileof(out.stream());
    uint64_t at;
    if (std::fflush(out.stream()) != 0 || !ipf::os::position(fd, at) || ipf::os::appending(fd)) {
      out.abandon();
      messages.add(target, say::kNotSeekable);
      status = kTrouble;
      continue;
    }
    bool damaged = false, written = false;
    {
      // Done with the file before it is put in place or given up.
      ZipWriter zip(fd);
      written = Ebook(b, zip, messages).write(damaged);
      error = zip.error();
    }
    if (!written) {
      out.abandon();
      messages.add(target, error);
      status = kTrouble;
      continue;
    }
    if (!out.commit(error)) {
      messages.add(target, error);
      status = kTrouble;
      continue;
    }
    if (damaged || reportdamage(*b.open, messages)) status = kTrouble;
  }
  return status;
}

}  // namespace ipfdoc

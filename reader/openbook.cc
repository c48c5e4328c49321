/*
 * Turns a path into a loaded book whose text can be converted to UTF-8, or into one message saying
 * why not. openbook() does the work in order: file kind, bytes, signature, model, then code page.
 * openreported() passes its error or warning on to a Messages, and reportdamage() takes a book
 * already opened.
 */
#include "reader/openbook.h"

#include <cerrno>
#include <cstring>
#include <map>

#include "os/os.h"
#include "reader/status.h"
#include "reader/survey.h"

namespace ipfdoc {

int bookcodepage(const ipf::Book& book) {
  // Only the first font counts, and 0 means no page is given: a font with 0 and a book with 437
  // give 437, both 0 give 850.
  if (!book.fonts().empty() && book.fonts()[0].codepage) return book.fonts()[0].codepage;
  if (book.codepage()) return book.codepage();
  return 850;
}

namespace {

// The converters made so far on this thread: a search opens hundreds of
// books of a few code pages, and making a single-byte page's table takes
// 256 conversions. A converter serves one thread.
std::shared_ptr<CodePage> pageconverter(int number) {
  thread_local std::map<int, std::shared_ptr<CodePage>> made;
  auto it = made.find(number);
  if (it != made.end()) return it->second;
  std::shared_ptr<CodePage> page = CodePage::open(number);
  // A null is kept too, so a page without a converter is looked for once per thread.
  made.emplace(number, page);
  return page;
}

// Whether a file whose size reads as 0 gives bytes all the same, as the
// files of /proc do.
bool readsany(const std::string& path) {
  int fd = ipf::os::openread(path, false);
  if (fd < 0) return false;
  char c;
  bool any = ipf::os::readsome(fd, &c, 1) == 1;
  ipf::os::close(fd);
  return any;
}

}  // namespace

std::unique_ptr<OpenBook> openreported(const std::string& path, int codepage, Messages& messages, bool warn) {
  std::string error;
  std::unique_ptr<OpenBook> b = openbook(path, codepage, error);
  if (!b)
    messages.add(path, error);
  else if (warn && !b->warning.empty())
    messages.add(path, b->warning);
  return b;
}

bool reportdamage(const OpenBook& b, Messages& messages, bool sections) {
  size_t problems = structuralproblems(b.book, sections ? Depth::Sections : Depth::Tables).size();
  if (problems) messages.add(b.path, say::damaged(problems));
  bool changed = b.file.changed();
  if (changed) messages.add(b.path, say::kChanged);
  return problems || changed;
}

std::unique_ptr<OpenBook> openbook(const std::string& path, int codepage, std::string& error,
                                   ipf::InFile::Hold hold) {
  ipf::os::Info info;
  if (!ipf::os::stat(path, info)) {
    error = std::strerror(errno);
    return nullptr;
  }
  if (info.kind == ipf::os::Kind::Folder) {
    error = say::kFolder;
    return nullptr;
  }
  // The file is opened inside the OpenBook, so its bytes last as long as the model loaded from
  // them.
  auto b = std::make_unique<OpenBook>();
  b->path = path;
  if (!b->file.open(path, ipf::InFile::Accept::Any, hold)) {
    error = errno ? std::strerror(errno) : say::kUnreadable;
    return nullptr;
  }
  const ipf::Bytes& bytes = b->file.bytes();
  if (bytes.size() == 0) {
    // A regular file of size 0 that still yields a byte is reported as not regular, not as empty.
    error = info.kind == ipf::os::Kind::Regular && !readsany(path) ? say::kEmpty : say::kNotRegular;
    return nullptr;
  }
  if (!ipf::signature(bytes)) {
    error = say::kNotHelp;
    return nullptr;
  }
  b->book = ipf::loadbook(bytes, ipf::Parts::Words, &b->file);
  b->codepagenumber = codepage ? codepage : bookcodepage(b->book);
  b->codepage = pageconverter(b->codepagenumber);
  if (!b->codepage) {
    // codepagenumber keeps the page wanted while codepage becomes 850's, so the two can differ.
    b->warning = say::nocodepage(b->codepagenumber);
    b->codepage = pageconverter(850);
  }
  if (!b->codepage) {
    error = say::kNo850;
    return nullptr;
  }
  return b;
}

}  // namespace ipfdoc

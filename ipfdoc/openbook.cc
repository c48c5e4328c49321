/*
 * Opens a book in steps that each need the one before: check the path, read the file, test its
 * signature, load it, then choose a converter for its text. A step that fails returns null with
 * the reason in `error`. A code page without a converter is milder: it sets a warning and the text
 * is read as 850.
 */
#include "ipfdoc/openbook.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>

namespace ipfdoc {

// The first font's code page wins over the book's own; zero in either counts as not given.
int bookcodepage(const ipf::Book& book) {
  if (!book.fonts().empty() && book.fonts()[0].codepage) return book.fonts()[0].codepage;
  if (book.codepage()) return book.codepage();
  return 850;
}

namespace {

// The converters made so far on this thread: a search opens hundreds of
// books of a few code pages, and making a single-byte page's table takes
// 256 conversions. An iconv converter serves one thread.
std::shared_ptr<CodePage> pageconverter(int number) {
  thread_local std::map<int, std::shared_ptr<CodePage>> made;
  auto it = made.find(number);
  if (it != made.end()) return it->second;
  std::shared_ptr<CodePage> page = CodePage::open(number);
  // A null result is kept too, so a page without a converter is not tried again for each book.
  made.emplace(number, page);
  return page;
}

}  // namespace

std::unique_ptr<OpenBook> openbook(const std::string& path, int codepage, std::string& error,
                                   ipf::InFile::Hold hold) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  if (S_ISDIR(info.st_mode)) {
    error = "is a folder, not a help file";
    return nullptr;
  }
  auto b = std::make_unique<OpenBook>();
  b->path = path;
  if (!b->file.open(path, ipf::InFile::Accept::Any, hold)) {
    // When errno is zero there is no system reason to quote.
    error = errno ? std::strerror(errno) : "cannot be read";
    return nullptr;
  }
  const ipf::Bytes& bytes = b->file.bytes();
  if (bytes.size() == 0) {
    error = "is empty";
    return nullptr;
  }
  if (!ipf::signature(bytes)) {
    error = "is not an OS/2 help or book file";
    return nullptr;
  }
  b->book = ipf::loadbook(bytes, ipf::Parts::Words);
  // A nonzero `codepage` from the caller overrides what the book states.
  b->codepagenumber = codepage ? codepage : bookcodepage(b->book);
  b->codepage = pageconverter(b->codepagenumber);
  if (!b->codepage) {
    b->warning = "code page " + std::to_string(b->codepagenumber) + " cannot be converted here; shown as 850";
    // `codepagenumber` keeps the number first chosen, even though the converter is now that of
    // 850.
    b->codepage = pageconverter(850);
  }
  if (!b->codepage) {
    error = "no converter for code page 850 (iconv)";
    return nullptr;
  }
  return b;
}

}  // namespace ipfdoc

// A book opened for ipfdoc: the file, its model and its code page, or the
// one message that says why it cannot be read.
#pragma once

#include <memory>
#include <string>

#include "helpfile/book.h"
#include "helpfile/infile.h"
#include "reader/codepage.h"
#include "reader/commands.h"

namespace ipfdoc {

struct OpenBook {
  std::string path;
  ipf::InFile file;
  ipf::Book book;
  std::shared_ptr<CodePage> codepage;  // the book's page, or 850 when the system has no converter for it
  int codepagenumber = 0;              // the book's page (or the one asked for)
  std::string warning;                 // set when the text is shown in another page

  std::string text(const uint8_t* s, size_t n) const { return codepage->utf8(s, n); }
};

// Opens and loads `path`; on failure returns null and sets `error` to what
// is wrong (the message without the program and file names). `codepage`
// overrides the book's own code page when not 0.
std::unique_ptr<OpenBook> openbook(const std::string& path, int codepage, std::string& error,
                                   ipf::InFile::Hold hold = ipf::InFile::Hold::Map);

// Opens `path` as a command does: what is wrong with it, or the warning
// that its text is shown in another code page (when `warn`), goes to
// `messages`; null when it cannot be read.
std::unique_ptr<OpenBook> openreported(const std::string& path, int codepage, Messages& messages,
                                       bool warn = true);

// Reports, once, what makes what was shown of the book incomplete: its
// structural problems, counted (`ipfdoc info` lists them), and a file that
// changed while it was read. True when there was any: the command then
// ends with status 2.
// A search checks the tables and heading entries only (survey.h).
bool reportdamage(const OpenBook& b, Messages& messages, bool sections = true);

// The book's code page: the default font's, else the country block's, else
// 850.
int bookcodepage(const ipf::Book& book);

}  // namespace ipfdoc

#include "driver/batch.h"

#include <string>

#include "driver/connrt.h"
#include "helpfile/buffer.h"
#include "helpfile/infile.h"

namespace ipf {

namespace {
constexpr size_t kMaxLine = 1999;
}

int batchsearch(std::FILE* list, OutFile& out, const Command& command) {
  const ManyBooks run;
  int count = 0;
  InFile book;
  // A line up to and including its LF, at most kMaxLine bytes, taken as a
  // C string: up to a NUL in it.
  char line[kMaxLine + 1];
  while (!out.failed() && std::fgets(line, sizeof line, list)) {
    std::string path = line;
    if (path.size() < 2) continue;
    path.resize(path.size() - 2);
    // A yes/no search reads the header, the heading entries and the
    // dictionary: only those are read (Hold::Text), not the book whole,
    // whose pictures and section records make most of its bytes.
    if (!book.open(path, InFile::Accept::Regular, InFile::Hold::Text)) continue;
    bool found = connrt(book.bytes(), out, command).found;
    book.close();
    if (found && !book.changed()) {
      out.write(path);
      out.write("\n", 1);
      ++count;
    }
  }
  return count;
}

}  // namespace ipf

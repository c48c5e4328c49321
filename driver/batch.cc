#include "driver/batch.h"

#include <string>

#include "driver/connrt.h"

namespace ipf {

namespace {
constexpr size_t kMaxLine = 1999;
}

int batchsearch(State& st, std::FILE* list, const Args& args, uint32_t mode) {
  int count = 0;
  // A line up to and including its LF, at most kMaxLine bytes, taken as a
  // C string: up to a NUL in it.
  char line[kMaxLine + 1];
  while (!st.writefile.failed() && std::fgets(line, sizeof line, list)) {
    std::string path = line;
    if (path.size() < 2) continue;
    path.resize(path.size() - 2);
    if (!st.myfile.open(path, InFile::Accept::Regular)) continue;
    bool found = connrt(st, args, mode) == 1;
    st.myfile.close();
    if (found && !st.myfile.changed()) {
      st.writefile.write(path);
      st.writefile.write("\n", 1);
      ++count;
    }
  }
  st.writefile.close();
  return count;
}

}  // namespace ipf

#include "driver/batch.h"

#include <string>

#include "driver/connrt.h"

namespace ipf {

namespace {

constexpr size_t kMaxLine = 1999;

// The next line from `at`, as read into a C string: up to and including
// the next LF, at most kMaxLine bytes, and only up to a NUL in it.
std::string nextline(const Bytes& list, uint64_t& at) {
  uint64_t start = at;
  while (at < list.size() && at - start < kMaxLine)
    if (list.at(at++) == '\n') break;
  const uint8_t* s = list.run(start, size_t(at - start));
  size_t n = 0;
  while (n < at - start && s[n]) ++n;
  return std::string(reinterpret_cast<const char*>(s), n);
}

}  // namespace

int batchsearch(State& st, const Bytes& list, const Args& args, uint32_t mode) {
  int count = 0;
  uint64_t at = 0;
  while (at < list.size() && !st.writefile.failed()) {
    std::string path = nextline(list, at);
    if (path.size() < 2) continue;
    path.resize(path.size() - 2);
    if (!st.myfile.open(path)) continue;
    if (connrt(st, args, mode) == 1) {
      st.writefile.write(path);
      st.writefile.write("\n", 1);
      ++count;
    }
    st.myfile.close();
  }
  st.writefile.close();
  return count;
}

}  // namespace ipf

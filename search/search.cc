#include "search/search.h"

#include <vector>

#include "search/findheading.h"
#include "search/findword.h"

namespace ipf {

int search(State& st, std::string& pattern, int hitlist, uint32_t mode) {
  std::vector<uint32_t> foundwords(size_t(st.wordcount) + 1, 0);
  uint32_t words = findword(pattern, st.wordcount, foundwords, hitlist, st.mmarr, mode);
  int titles = 0;
  if (hitlist == 0) {
    if (!words) titles = findheading(st, pattern, st.headcount, mode);
  } else {
    titles = findall(st, pattern, st.headcount, words, foundwords, mode);
  }
  if (hitlist == 1) {
    st.myfile.close();
    st.writefile.close();
  }
  return titles || words ? 1 : 0;
}

}  // namespace ipf

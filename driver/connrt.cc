#include "driver/connrt.h"

#include <algorithm>
#include <string>

#include "helpfile/heading.h"
#include "helpfile/loader.h"
#include "render/convert.h"
#include "search/search.h"

namespace ipf {

namespace {

constexpr int kMaxMargin = 198;

void contentslist(State& st) {
  for (uint32_t i = 0; i < st.headcount && !st.writefile.failed(); ++i) getheading(st, st.writefile, i, 1, 0);
  st.myfile.close();
  st.writefile.close();
}

}  // namespace

int connrt(State& st, const Args& args, uint32_t mode, bool* converted) {
  Conversion c;
  c.mode = mode;
  c.width = uint32_t(args.number(6, 80));
  if (args.has(7)) st.mgin = std::clamp(args.number(7, 0), 0, kMaxMargin);
  c.style = args.number(8, 1);
  c.follow = args.number(9, 0);
  c.subheads = args.number(10, 0);

  const Bytes& file = st.myfile.bytes();
  if (!signature(file)) return 0;
  Header h = readheader(file);
  loadsections(st, h);
  c.lasthead = h.headcount;
  if (mode <= 3 && args.has(4)) {
    c.firsthead = uint32_t(args.number(4, 0));
    c.lasthead = uint32_t(args.number(5, int32_t(h.headcount)));
    clamprange(c, h.headcount);
  }
  loadheadings(st, h);
  if (mode == 1) {
    contentslist(st);
    return 0;
  }
  loaddictionary(st, h);
  if (mode >= 4 && mode <= 7) {
    if (!args.has(4)) return 0;
    std::string pattern = args.text(4);
    return search(st, pattern, args.number(5, 0), mode);
  }
  buildwordp(st);
  if (converted) *converted = true;
  return convertrange(st, c);
}

}  // namespace ipf

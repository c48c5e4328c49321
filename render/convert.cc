#include "render/convert.h"

#include <cstdio>

#include "helpfile/heading.h"
#include "helpfile/ictoa.h"
#include "render/decoder.h"

namespace ipf {

namespace {

void convertheading(State& st, const Conversion& c, Decoder& decoder, uint32_t i) {
  decoder.run(getheading(st, st.writefile, i, int(c.mode), c.style));
}

// Converts the headings after the range that lie deeper than its last one.
// Returns where the walk stopped.
uint32_t subheadingwalk(State& st, const Conversion& c, Decoder& decoder) {
  uint32_t i = c.lasthead;
  if (c.subheads != 1 || c.lasthead < 1 || c.lasthead >= st.headcount) return i;
  unsigned level = getdepth(st, c.lasthead - 1);
  for (; i < st.headcount && getdepth(st, i) > level && !st.writefile.failed(); ++i)
    if (!st.consumed(i)) convertheading(st, c, decoder, i);
  return i;
}

void createmarker(const Conversion& c) {
  if (c.outpath.empty()) return;
  std::string name = markername(c.outpath);
  if (name == c.outpath || samefile(name, c.inpath)) return;
  if (std::FILE* f = std::fopen(name.c_str(), "wb")) std::fclose(f);
}

}  // namespace

void clamprange(Conversion& c, uint32_t headcount) {
  if (c.lasthead > headcount) c.lasthead = headcount;
  if (c.firsthead > c.lasthead) c.firsthead = c.lasthead;
}

int convertrange(State& st, const Conversion& c) {
  if (c.mode == 2) st.writefile.write("        \n", 9);
  Decoder decoder(st, st.writefile, c.follow, c.width, c.style);
  for (uint32_t i = c.firsthead; i < c.lasthead && !st.writefile.failed(); ++i)
    if (!st.consumed(i)) convertheading(st, c, decoder, i);
  uint32_t i = subheadingwalk(st, c, decoder);
  st.myfile.close();

  if (c.mode == 2) {
    while (i < st.headcount && st.consumed(i)) ++i;
    char num[11];
    size_t n = ictoa(i < st.headcount ? i : st.headcount + 1, num);
    st.writefile.overwritestart(num, n);
    st.writefile.close();
    return 16;
  }
  if (st.writefile.close()) createmarker(c);
  return 0;
}

std::string markername(const std::string& outpath) {
  if (outpath.size() < 4) return outpath + ".&&&";
  return outpath.substr(0, outpath.size() - 4) + ".&&&";
}

}  // namespace ipf

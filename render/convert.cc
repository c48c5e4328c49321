#include "render/convert.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "helpfile/heading.h"
#include "helpfile/ictoa.h"
#include "render/decoder.h"
#include "render/parallel.h"

namespace ipf {

namespace {

// Headings per part when the conversion runs in parts: about a sixteenth
// of them, within these bounds.
constexpr size_t kMinPart = 8;
constexpr size_t kMaxPart = 512;

// Where the walk over the sub-headings of the range's last heading ends:
// at the first heading after the range that is not deeper than that one.
uint32_t walkend(const State& st, const Conversion& c) {
  uint32_t i = c.lasthead;
  if (c.subheads != 1 || c.lasthead < 1 || c.lasthead >= st.headcount) return i;
  unsigned level = getdepth(st, c.lasthead - 1);
  while (i < st.headcount && getdepth(st, i) > level) ++i;
  return i;
}

// Converts the unconsumed headings from..end - 1 in turn; an expansion in
// place may consume headings further on. Returns where it stopped.
uint32_t convertinturn(State& st, const Conversion& c, Decoder& decoder, uint32_t from, uint32_t end) {
  uint32_t i = from;
  for (; i < end && !st.writefile.failed(); ++i)
    if (!st.consumed(i)) decoder.run(getheading(st, st.writefile, i, int(c.mode), c.style));
  return i;
}

// Converts the range and the walk; returns where the conversion stopped.
// Without link following nothing but the heading being converted gets
// consumed, so the headings to convert are known at the start and are
// converted in parts, on two threads when there are two processors.
uint32_t convertall(State& st, const Conversion& c) {
  uint32_t end = walkend(st, c);
  if (c.follow == 1) {
    Decoder decoder(st, st.writefile, c.follow, c.width, c.style);
    uint32_t i = convertinturn(st, c, decoder, c.firsthead, c.lasthead);
    return i < c.lasthead ? i : convertinturn(st, c, decoder, c.lasthead, end);
  }
  std::vector<uint32_t> headings;
  for (uint32_t i = c.firsthead; i < end; ++i)
    if (!st.consumed(i)) headings.push_back(i);
  size_t part = std::clamp(headings.size() / 16, kMinPart, kMaxPart);
  unsigned threads = headings.size() > part && std::thread::hardware_concurrency() > 1 ? 2 : 1;
  convertparts(st, c, headings, part, threads);
  return end;
}

}  // namespace

void clamprange(Conversion& c, uint32_t headcount) {
  if (c.lasthead > headcount) c.lasthead = headcount;
  if (c.firsthead > c.lasthead) c.firsthead = c.lasthead;
}

int convertrange(State& st, const Conversion& c) {
  if (c.mode == 2) st.writefile.write("        \n", 9);
  uint32_t i = convertall(st, c);
  st.myfile.close();

  if (c.mode == 2) {
    while (i < st.headcount && st.consumed(i)) ++i;
    char num[11];
    size_t n = ictoa(i < st.headcount ? i : st.headcount + 1, num);
    st.writefile.overwritestart(num, n);
    st.writefile.close();
    return 16;
  }
  st.writefile.close();
  return 0;
}

}  // namespace ipf

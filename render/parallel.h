// Conversion of a list of headings in parts, side by side. Without link
// following the text of a heading depends on nothing converted before it,
// so parts of the list are converted on two threads at once, each into a
// buffer of its own; the buffers reach the output in the order of the list.
#pragma once

#include <cstdint>
#include <vector>

#include "helpfile/state.h"
#include "render/convert.h"

namespace ipf {

// Converts `headings` in order (heading line, then text) with follow not 1.
// `part` headings make a part; `threads` is 1 or 2.
void convertparts(State& st, const Conversion& c, const std::vector<uint32_t>& headings, size_t part,
                  unsigned threads);

}  // namespace ipf

// The exit statuses of ipfconv.
#pragma once

namespace ipf {

constexpr int kStatusDone = 0;        // done; also: not a help file, nothing found
constexpr int kStatusFound = 1;       // a search found the text
constexpr int kStatusNoOutput = 2;    // the output cannot be opened or written; memory ran out
constexpr int kStatusPaged = 16;      // a paged conversion is done
constexpr int kStatusNoInput = 63;    // the input cannot be opened or read
constexpr int kStatusMaxCount = 255;  // a batch count above this is reported as this

}  // namespace ipf

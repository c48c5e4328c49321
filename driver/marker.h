// The completion marker: an empty file named like the output with its last
// four characters replaced by ".&&&", created only after a conversion's
// output was written and closed without error, so that its absence means
// failure.
//
// The marker's name is never written through: an existing name is removed
// before the conversion starts (a marker of an earlier run must not stand
// for this one), and the new marker is created exclusively, without
// following links. There is no marker beside an output that is not a
// regular file (a terminal, /dev/null, a pipe), nor when its name is the
// output itself or names the input file.
#pragma once

#include <string>

namespace ipf {

// The output path with its last four characters replaced by ".&&&"; a path
// shorter than four characters gets ".&&&" appended.
std::string markername(const std::string& outpath);

class Marker {
 public:
  // For a conversion from `inpath` into `outpath`, already open; `regular`
  // tells whether the output is a regular file. Removes a marker left by
  // an earlier run.
  Marker(const std::string& inpath, const std::string& outpath, bool regular);

  // Creates the marker, if this run has one. False when it cannot be
  // created.
  bool create() const;

 private:
  std::string name_;  // empty when the run has no marker
};

}  // namespace ipf

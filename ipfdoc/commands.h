// The commands of ipfdoc. Each writes its output to `out` (LF line ends)
// and its messages to `messages`, one per problem, and returns the exit
// status: 0 success, 2 any error (the readable part is still written).
#pragma once

#include <string>
#include <vector>

namespace ipfdoc {

struct Messages {
  std::vector<std::string> lines;  // "FILE: what is wrong"
  void add(const std::string& file, const std::string& what) { lines.push_back(file + ": " + what); }
};

int info(const std::vector<std::string>& paths, bool json, int codepage, std::string& out,
         Messages& messages);
int toc(const std::string& path, bool json, int codepage, std::string& out, Messages& messages);

}  // namespace ipfdoc

// What ipfdoc's commands come to and what they say: the exit statuses and
// the texts of the messages, in one place. The library's commands collect
// messages as "FILE: text" (Messages) and return a Status; the command
// line prints each as "ipfdoc: FILE: text" and exits with the status.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ipfdoc {

enum Status : int {
  kDone = 0,
  kNoMatch = 1,  // search: nothing found
  kTrouble = 2,  // any error; the readable part is still written
};

struct Messages {
  std::vector<std::string> lines;  // "FILE: what is wrong"
  void add(const std::string& file, const std::string& what) { lines.push_back(file + ": " + what); }
};

// The texts said of a file.
namespace say {

inline const char kChanged[] = "changed while it was read: what was shown may be incomplete";
inline const char kChangedBetweenPasses[] = "changed while it was read";
inline const char kFolder[] = "is a folder, not a help file";
inline const char kUnreadable[] = "cannot be read";
inline const char kEmpty[] = "is empty";
inline const char kNotRegular[] = "is not a regular file of help data (its size is unknown)";
inline const char kNotHelp[] = "is not an OS/2 help or book file";
inline const char kNo850[] = "no converter for code page 850 on this system";
inline const char kOutOfMemory[] = "out of memory";
inline const char kEmptyPattern[] = "the pattern is empty";
inline const char kNotReplaced[] = "is not a regular file: not replaced";
inline const char kHardLinks[] = "has other names (hard links): not written through them";
inline const char kIsFolder[] = "is a folder";
inline const char kSymbolicLink[] = "is a symbolic link: not written through it";
inline const char kNotSeekable[] =
    "is not a regular file open for writing in place: an EPUB, a zip archive, is written to one";

inline std::string damaged(size_t problems) {
  return "damaged: " + std::to_string(problems) + (problems == 1 ? " problem" : " problems") +
         " (see ipfdoc info)";
}
inline std::string damagedat(const std::string& offset, const std::string& what) {
  return "damaged: at " + offset + ": " + what;
}
inline std::string nocodepage(int page) {
  return "code page " + std::to_string(page) + " cannot be converted here; shown as 850";
}
inline std::string picture(uint32_t offset, const std::string& why) {
  return "picture at offset " + std::to_string(offset) + ": " + why;
}
inline std::string reversed(const std::string& range, unsigned long first, unsigned long last) {
  return "the range '" + range + "' is reversed (the first heading comes first: '" + std::to_string(last) +
         "-" + std::to_string(first) + "')";
}
inline std::string noheading(const std::string& s, uint32_t count) {
  return "no heading '" + s + "' (the book has headings 1 to " + std::to_string(count) + ")";
}
inline std::string notitle(const std::string& t) { return "no heading's title holds '" + t + "'"; }
inline std::string noentry(const std::string& t) { return "no index entry holds '" + t + "'"; }
inline const char kNoWords[] = "the index entry's words are empty";
inline std::string wordindexcut(uint32_t heading) {
  return "the web search's word index leaves out headings " + std::to_string(heading + 1) +
         " and on: their text repeats the book's far beyond its size";
}

}  // namespace say

}  // namespace ipfdoc

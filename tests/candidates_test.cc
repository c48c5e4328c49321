// The word-list filter of ipfdoc search: a section may hold the run when a
// listed word holds it, or when its words are glued (0xFC) and can make
// the run of a word's end, whole words and a word's start.
#include "ipfdoc/candidates.h"

#include <gtest/gtest.h>

#include "tests/support/run.h"

namespace ipftest {
namespace {

TEST(Candidates, PiecesOfGluedWords) {
  struct Case {
    const char* name;
    std::string words;  // the section's words, all listed
    bool glued;         // the text holds a spacing toggle
    bool may;
  } cases[] = {
      {"a word holds the run", "xabcdefx", false, true},
      {"end, whole word, start", "xab cd efy", true, true},
      {"the same words never glued", "xab cd efy", false, false},
      {"a gap no word fills", "xab efy", true, false},
      {"two whole words inside", "xab c d efy", true, true},
      {"whole words at both ends", "abc def", true, true},
      {"pieces in the wrong order only", "efx yab", true, false},
      {"a whole word too long for the gap", "xab cdd efy", true, false},
  };
  for (const Case& c : cases) {
    BookBuilder b;
    TextBuilder t = b.text();
    if (c.glued) t.toggle();
    t.say(c.words);
    b.heading(1, "T", t);
    Loaded l(b);
    ipfdoc::Candidates candidates(l.book, ipfdoc::convertwords(l.book, nullptr), "abcdef");
    EXPECT_EQ(candidates.any(l.book.heading(0)), c.may) << c.name;
  }
}

}  // namespace
}  // namespace ipftest

// The word-list filter of ipfdoc search: a section may hold the run when a
// listed word holds it, or when its words are glued (0xFC) and can make
// the run of a word's end, whole words and a word's start.
#include "reader/fulltext/candidates.h"

#include <gtest/gtest.h>

#include "reader/codepage.h"
#include "reader/pagefold.h"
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
      {"a word as long as the run", "abcdef", false, true},
      {"a word that ends the run and goes on", "xabc defgh", true, true},
      {"the run's start inside a word only", "abcx def", true, false},
  };
  // The stored words read through a code page fold alike in any case, and
  // a NUL byte inside a word reads as nothing.
  auto page = ipfdoc::CodePage::open(850);
  ASSERT_NE(page, nullptr);
  ipfdoc::PageFold fold(*page, false);
  std::string run;
  ASSERT_TRUE(fold.encode("abcdef", run));
  for (const Case& c : cases) {
    for (bool stored : {false, true}) {
      std::string words = c.words;
      if (stored) {
        for (char& ch : words) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        if (words.size() > 2) words.insert(2, 1, '\0');
      }
      BookBuilder b;
      TextBuilder t = b.text();
      if (c.glued) t.toggle();
      t.say(words);
      b.heading(1, "T", t);
      Loaded l(b);
      const ipfdoc::Dictionary dictionary = ipfdoc::convertwords(l.book, nullptr);
      ipfdoc::Candidates candidates =
          stored ? ipfdoc::Candidates(l.book, fold, run) : ipfdoc::Candidates(l.book, dictionary, "abcdef");
      EXPECT_EQ(candidates.any(l.book.heading(0)), c.may) << c.name << (stored ? ", stored" : "");
    }
  }
}

}  // namespace
}  // namespace ipftest

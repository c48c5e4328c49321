// Which headings may hold a run of the search pattern, judged from their
// sections' local word lists without reading their text.
//
// The run has no white space in it. Where a section keeps spacing on,
// every word is set apart by white space, so the run can only stand inside
// one word. Words are put together without white space only after a
// spacing toggle (0xFC) and in examples; there the run may be made of
// pieces: the end of a word, whole words, and the start of a word. A
// section may hold the run when it lists a word that holds it, or when it
// holds a 0xFC byte or an example and its listed words can make the run
// of such pieces; a heading of several sections, one with an example, may
// hold it across them. The tests let through more than they must, never
// less.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "helpfile/book.h"
#include "reader/dictionary.h"
#include "reader/pagefold.h"

namespace ipfdoc {

class Candidates {
 public:
  // The run is cut to its first 63 bytes. `words` is the book's
  // dictionary as the run is written; it must outlive the Candidates.
  Candidates(const ipf::Book& book, const Dictionary& words, std::string_view run);
  // The book's stored words read as their stand-ins in `fold`; the run is
  // in stand-ins.
  Candidates(const ipf::Book& book, const PageFold& fold, std::string_view run);

  // A section of h may hold the run.
  bool any(const ipf::HeadingEntry& h);
  // Works out every word's pieces now, in one pass through the words in
  // order, instead of each as a section first lists it: faster for a
  // search that looks at every heading.
  void all();

 private:
  // What a word can give to the run: bit k of `first` when its last k
  // bytes are the run's first k; bit j of `last` when it starts with the
  // run from byte j on; bit j of `inner` when it is the run's bytes j to
  // j + size - 1, inside the run.
  struct Pieces {
    bool holds = false;
    uint64_t first = 0, last = 0, inner = 0;
    uint32_t size = 0;
  };
  // How a word's bytes compare with the run's: bit j of at[b] when byte b
  // reads as the run's byte j; skip[b] when it reads as nothing.
  struct Match {
    uint64_t at[256] = {};
    bool skip[256] = {};
  };

  Candidates(const ipf::Book& book, std::string_view run, const Dictionary* words);
  // Works out word w's pieces: its entry in pieces_, 0 for none.
  uint32_t work(uint32_t w);
  uint32_t add(const uint8_t* s, size_t n);
  bool mayhold(const ipf::SectionView& section);

  const ipf::Book& book_;
  const Dictionary* words_;  // null for the book's stored words
  std::string run_;
  Match match_;
  // Per word: its entry in pieces_, 0 for none, kUnread until a section
  // that lists it is looked at. A search that stops at the first heading
  // found looks at few words of a big book.
  static constexpr uint32_t kUnread = UINT32_MAX;
  std::vector<uint32_t> slot_;
  std::vector<Pieces> pieces_;
  std::vector<uint8_t> known_;  // per section
  std::vector<uint32_t> inner_;
};

}  // namespace ipfdoc

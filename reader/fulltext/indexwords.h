// The keys under which the web search finds a heading: the words of its
// text as `ipfdoc text` shows them, folded as the search folds
// (reader/fold.h), so that what a reader sees and types is found.
//
//   - The pieces of the text between white space, punctuation and
//     symbols (box drawing too)
//     ("DosOpen(" gives "dosopen", "Klondike;WPProgram" "klondike" and
//     "wpprogram"); '_' is a letter, as in C names ("incl_dosfilemgr").
//   - Scripts written without spaces between words (Japanese, Chinese,
//     Korean) give each character and each pair of characters, so that a
//     word typed in the box, cut into its pairs, is found.
//
// The page's script (kQueryKeysScript) cuts what the reader types into
// keys by the same rules.
#pragma once

#include <functional>
#include <string_view>

namespace ipfdoc {

// Calls key() with each key of `folded` (text already folded), a key as
// often as it occurs.
void eachkey(std::string_view folded, const std::function<void(std::string_view)>& key);

// JavaScript: ipfdocKeys(query) gives the keys of a query, folded by
// ipfdocFold as searchfold() folds.
extern const char kQueryKeysScript[];

}  // namespace ipfdoc

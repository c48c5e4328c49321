// What `ipfdoc info` reports of a book beyond its header: the pictures its
// text places, and every structural problem found, with its offset.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "helpfile/book.h"

namespace ipfdoc {

struct Problem {
  uint64_t offset;
  std::string what;
};

struct Survey {
  uint32_t pictures = 0;  // distinct pictures that the text places
  std::vector<Problem> problems;
};

Survey survey(const ipf::Book& book);
// Whether heading i's entry lies in the heading block.
bool headinginblock(const ipf::Book& book, uint32_t i);
// The structural problems alone, without the walk over the text that
// finds the pictures: of the tables and heading entries, and with
// Depth::Sections of every heading's section list and every section record
// too, which a search over hundreds of books, stopping at its first hit,
// cannot afford.
enum class Depth { Tables, Sections };
std::vector<Problem> structuralproblems(const ipf::Book& book, Depth depth = Depth::Sections);

}  // namespace ipfdoc

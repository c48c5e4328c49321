// Generates large help files for the benchmarks.
//   genbook max OUT      65535 headings, sections and words, with text
//   genbook chain OUT    every heading expands the next, 65535 deep
//   genbook hits OUT     30000 words holding "zq" that no section uses,
//                        8000 sections of 255 local words each
//   genbook repeats OUT  the same, but 65535 headings that each list one
//                        of 64 such sections 120 times
//   genbook indent OUT   the chain, every section setting indent 255
//   genbook wide OUT     4 headings listing 8 times a section of 60000
//                        long words and no break: 96 MB lines
//   genbook tall OUT     256 headings each listing once a section of 4900
//                        long words: 250 MB of text from 8 KB, in
//                        headings of just under a megabyte
//   genbook pictures OUT 300 LZW coded 4096 x 4096 pictures, each
//                        placed once: 5 G pixels from about 80 KB
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "builder/bookbuilder.h"
#include "builder/picturebuilder.h"

using ipfbuild::BookBuilder;
using ipfbuild::SectionSpec;

namespace {

const char* const kSyllables[] = {"ta",   "re",  "mon", "ic",   "sys", "tem",  "pro", "gram", "win", "dow",
                                  "file", "set", "up",  "data", "ob",  "ject", "ser", "vice", "ca",  "ble"};

std::string randomword(std::mt19937& r) {
  std::string w;
  for (unsigned n = 1 + unsigned(r() % 3); n; --n) w += kSyllables[r() % 20];
  if (r() % 7 == 0) w[0] = char(w[0] - 'a' + 'A');
  if (r() % 11 == 0) w += r() % 2 ? "," : ".";
  return w;
}

// A section of about `codes` text codes using `local` distinct words.
SectionSpec randomsection(std::mt19937& r, uint32_t words, unsigned codes, unsigned local) {
  SectionSpec s;
  std::geometric_distribution<unsigned> zipf(0.02);
  for (unsigned c = 0; c < local; ++c) s.words.push_back(uint16_t(std::min(zipf(r), words - 1)));
  for (unsigned k = 0; k < codes; ++k) {
    unsigned roll = unsigned(r() % 100);
    if (roll < 5) {
      s.text.push_back(0xFD);
    } else if (roll < 7) {
      s.text.push_back(0xFA);
    } else if (roll == 7) {
      s.text.insert(s.text.end(), {0xFF, 3, 0x02, uint8_t(r() % 8)});
    } else if (roll == 8) {
      s.text.insert(s.text.end(), {0xFF, 2, 0x0B});
      for (int m = 0; m < 6; ++m) s.text.insert(s.text.end(), {uint8_t(r() % local), 0xFE, 0xFE});
      s.text.insert(s.text.end(), {0xFD, 0xFF, 2, 0x0C});
    } else {
      s.text.push_back(uint8_t(r() % local));
    }
  }
  return s;
}

BookBuilder maxbook() {
  std::mt19937 r(1);
  BookBuilder b;
  for (uint32_t w = 0; w < 65535; ++w) b.dictionary.push_back(randomword(r) + std::to_string(w % 10));
  for (uint32_t s = 0; s < 65535; ++s) b.sections.push_back(randomsection(r, 65535, 120, 80));
  // A section number's high byte must be a control byte, so headings list
  // sections below 8192.
  for (uint32_t i = 0; i < 65535; ++i)
    b.heading(uint8_t(1 + i % 4), "Topic " + std::to_string(i) + " " + b.dictionary[i], {uint16_t(i % 8192)},
              i % 4 == 0);
  return b;
}

BookBuilder chainbook(uint8_t indent) {
  BookBuilder b;
  b.dictionary = {"link", "text"};
  for (uint32_t j = 0; j < 8192; ++j) {
    SectionSpec s;
    s.words = {0, 1};
    s.text = {0, 1};
    if (indent) s.text.insert(s.text.begin(), {0xFF, 3, 0x02, indent});
    for (uint32_t t = j + 1; t < 65535; t += 8192)
      s.text.insert(s.text.end(), {0xFF, 6, 0x05, uint8_t(t), uint8_t(t >> 8), 0, 0, 0xFD});
    b.sections.push_back(s);
  }
  for (uint32_t i = 0; i < 65535; ++i) b.heading(0, "Chain " + std::to_string(i), {uint16_t(i % 8192)});
  return b;
}

// 30000 words holding "zq" that no section uses, and `sections` sections
// of 255 local words each.
BookBuilder hitsbook(uint32_t sections) {
  std::mt19937 r(2);
  BookBuilder b;
  for (uint32_t w = 0; w < 30000; ++w) b.dictionary.push_back("zq" + std::to_string(w));
  for (uint32_t w = 0; w < 35000; ++w) b.dictionary.push_back(randomword(r) + std::to_string(w));
  for (uint32_t s = 0; s < sections; ++s) {
    SectionSpec sec;
    for (unsigned c = 0; c < 255; ++c) sec.words.push_back(uint16_t(30000 + r() % 35000));
    for (unsigned c = 0; c < 255; ++c) sec.text.push_back(uint8_t(c % 250));
    b.sections.push_back(sec);
  }
  return b;
}

BookBuilder hitsbook() {
  BookBuilder b = hitsbook(8000);
  for (uint32_t i = 0; i < 8000; ++i) b.heading(1, "Section " + std::to_string(i), {uint16_t(i)});
  return b;
}

BookBuilder repeatsbook() {
  BookBuilder b = hitsbook(64);
  for (uint32_t i = 0; i < 65535; ++i)
    b.heading(1, "R" + std::to_string(i), std::vector<uint16_t>(120, uint16_t(i % 64)));
  return b;
}

// One section of `codes` times a word of 200 letters, which `headings`
// headings of `level` list `listings` times each.
BookBuilder onewordbook(char letter, size_t codes, int headings, uint8_t level, size_t listings,
                        const std::string& title) {
  BookBuilder b;
  b.dictionary = {std::string(200, letter)};
  SectionSpec s;
  s.words = {0};
  s.text.assign(codes, 0);
  b.sections.push_back(s);
  for (int i = 0; i < headings; ++i) b.heading(level, title, std::vector<uint16_t>(listings, 0));
  return b;
}

BookBuilder widebook() { return onewordbook('w', 60000, 4, 0, 8, "Wide"); }
BookBuilder tallbook() { return onewordbook('t', 4900, 256, 1, 1, "Tall"); }

BookBuilder picturesbook() {
  BookBuilder b;
  ipfbuild::Bitmap p = ipfbuild::blackandwhite(4096, 4096);
  std::fill(p.rows.begin(), p.rows.end(), 0x55);
  p.coding = ipfbuild::Coding::Lzw;
  const ipfbuild::ByteString one = ipfbuild::bitmap(p);
  ipfbuild::TextBuilder t = b.text();
  for (int k = 0; k < 300; ++k) {
    uint32_t at = b.picture(one);
    t.escape({8, 0x0F, 0x00, 0x01, uint8_t(at), uint8_t(at >> 8), uint8_t(at >> 16), uint8_t(at >> 24)});
  }
  b.heading(1, "Pictures", t);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  std::string kind = argc == 3 ? argv[1] : "";
  BookBuilder b = kind == "max"        ? maxbook()
                  : kind == "chain"    ? chainbook(0)
                  : kind == "indent"   ? chainbook(255)
                  : kind == "hits"     ? hitsbook()
                  : kind == "repeats"  ? repeatsbook()
                  : kind == "wide"     ? widebook()
                  : kind == "tall"     ? tallbook()
                  : kind == "pictures" ? picturesbook()
                                       : BookBuilder();
  if (b.headings.empty()) {
    std::fputs("usage: genbook max|chain|indent|hits|repeats|wide|tall|pictures OUTPUT\n", stderr);
    return 2;
  }
  return b.save(argv[2]) ? 0 : 1;
}

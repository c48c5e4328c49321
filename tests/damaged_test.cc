// Damaged copies of every real help file, in every mode: truncated copies
// and copies with bytes flipped, from a fixed seed. Run under the sanitizer
// build, any read outside a buffer fails the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "tests/support/run.h"

namespace ipftest {
namespace {

std::vector<ByteString> books() {
  std::vector<ByteString> out;
  std::error_code ec;
  std::vector<std::string> paths;
  for (const auto& e : std::filesystem::recursive_directory_iterator(IPF_CORPUS, ec)) {
    std::string ext = e.path().extension().string();
    if (e.is_regular_file() && ext != ".md" && ext != ".tsv") paths.push_back(e.path().string());
  }
  std::sort(paths.begin(), paths.end());
  for (const std::string& p : paths) {
    std::ifstream in(p, std::ios::binary);
    out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return out;
}

const std::vector<std::vector<std::string>> kModes = {
    {"0", "0", "65535", "80", "2", "1", "1", "1"},
    {"1"},
    {"2", "3", "9", "40", "0", "2", "1", "1"},
    {"4", "the", "2"},
    {"5", "System"},
    {"7", "a b", "1"},
};

void runall(const ByteString& file) {
  // No crash, no sanitizer report, and no more output than the book holds
  // text for (the cap is far above what any of these books gives).
  for (const auto& args : kModes) EXPECT_FALSE(runmemory(file, args).failed) << args[0];
}

class Damaged : public ::testing::Test {
 protected:
  void SetUp() override {
    books_ = books();
    if (books_.empty()) GTEST_SKIP() << "no corpus at " << IPF_CORPUS;
  }
  std::vector<ByteString> books_;
  std::mt19937 random_{20261216};
};

TEST_F(Damaged, TruncatedCopies) {
  for (const ByteString& book : books_) {
    for (size_t size : {size_t(2), size_t(60), size_t(79), size_t(1000), book.size() / 3, book.size() - 1}) {
      if (size >= book.size()) continue;
      runall(ByteString(book.begin(), book.begin() + long(size)));
    }
  }
}

TEST_F(Damaged, FlippedBytes) {
  for (const ByteString& book : books_) {
    if (book.size() < 100) continue;
    for (int copy = 0; copy < 4; ++copy) {
      ByteString damaged = book;
      // Half the damage in the header and the first tables, half anywhere.
      std::uniform_int_distribution<size_t> head(0, std::min<size_t>(book.size(), 4096) - 1);
      std::uniform_int_distribution<size_t> any(0, book.size() - 1);
      for (int k = 0; k < 8; ++k) {
        damaged[head(random_)] ^= uint8_t(1 + random_() % 255);
        damaged[any(random_)] ^= uint8_t(1 + random_() % 255);
      }
      damaged[3] = book[3];  // keep the signature, so that the tables are read
      runall(damaged);
    }
  }
}

}  // namespace
}  // namespace ipftest

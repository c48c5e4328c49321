// The bundled sample book's conversions and contents list, checked in as
// the program wrote them and compared byte for byte.
#include <gtest/gtest.h>

#include "tests/support/run.h"

namespace ipftest {
namespace {

TEST(Golden, SampleBook) {
  struct Case {
    const char* golden;
    std::vector<std::string> args;
  } cases[] = {
      {"sample.txt", {}},
      {"sample-toc.txt", {"1"}},
      {"sample-demo.txt", {"0", "0", "99", "60", "2", "2", "1"}},
  };
  for (const Case& c : cases) {
    Sandbox box;
    std::vector<std::string> args = {IPF_SOURCE "/samples/sample.inf", box.path("out.txt")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(box.run(args), 0) << c.golden;
    std::FILE* f = std::fopen((std::string(IPF_SOURCE "/tests/golden/") + c.golden).c_str(), "rb");
    ASSERT_NE(f, nullptr) << c.golden;
    std::string expected;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) expected.append(buf, n);
    std::fclose(f);
    EXPECT_EQ(box.read("out.txt"), expected) << c.golden;
  }
}

}  // namespace
}  // namespace ipftest

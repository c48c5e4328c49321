// The platform layer: what each system's file gives the same way.
#include "os/os.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/run.h"

namespace ipftest {
namespace {

namespace os = ipf::os;

// Reading or writing at an offset leaves where the file stands, as pread
// and pwrite do; reading past the end fails.
TEST(Os, PositionedReadsAndWritesLeaveThePosition) {
  Sandbox box;
  os::Folder folder;
  ASSERT_TRUE(folder.open(box.path("."), false));
  int fd = folder.create("f");
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(os::writeall(fd, "0123456789", 10));
  ASSERT_TRUE(os::writeat(fd, "AB", 2, 2));
  uint64_t at = 0;
  ASSERT_TRUE(os::position(fd, at));
  EXPECT_EQ(at, 10u);
  ASSERT_TRUE(os::writeall(fd, "xy", 2));
  ASSERT_TRUE(os::close(fd));
  EXPECT_EQ(box.read("f"), "01AB456789xy");

  fd = os::openread(box.path("f"));
  ASSERT_GE(fd, 0);
  char got[3] = {};
  ASSERT_TRUE(os::readat(fd, got, 3, 7));
  EXPECT_EQ(std::string(got, 3), "789");
  ASSERT_TRUE(os::position(fd, at));
  EXPECT_EQ(at, 0u);
  EXPECT_FALSE(os::readat(fd, got, 3, 11));
  EXPECT_EQ(os::readsome(fd, got, 3), 3);
  EXPECT_EQ(std::string(got, 3), "01A");
  EXPECT_TRUE(os::close(fd));
}

// A folder's entries: made, looked at without following, listed, removed;
// a name that is another folder's is no file to remove.
TEST(Os, FolderEntries) {
  Sandbox box;
  os::Folder folder, inner;
  ASSERT_TRUE(folder.open(box.path("made/here"), true));
  ASSERT_TRUE(inner.open(folder, "sub", true));
  const int fd = inner.create("page.html");
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(os::writeall(fd, "x", 1));
  ASSERT_TRUE(os::close(fd));
  os::Info info;
  ASSERT_TRUE(folder.stat("sub/page.html", info));
  EXPECT_EQ(info.kind, os::Kind::Regular);
  EXPECT_EQ(info.size, 1u);
  EXPECT_EQ(info.links, 1u);
  os::Info same;
  ASSERT_TRUE(os::stat(box.path("made/here/sub/page.html"), same));
  EXPECT_TRUE(info.samefile(same));
  std::vector<std::string> names;
  ASSERT_TRUE(folder.list(names));
  EXPECT_EQ(names, std::vector<std::string>{"sub"});
  EXPECT_FALSE(folder.remove("sub"));
  EXPECT_TRUE(inner.remove("page.html"));
  EXPECT_FALSE(box.exists("made/here/sub/page.html"));
}

}  // namespace
}  // namespace ipftest

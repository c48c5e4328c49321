// The platform layer: what each system's file gives the same way.
#include "os/os.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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

// Names come back from a folder as they were made, whatever their
// characters (one beyond the 16-bit range among them), and a name that
// is not UTF-8 (half of a UTF-16 pair alone) is no other file's name.
TEST(Os, NamesComeBackWhole) {
  Sandbox box;
  os::Folder folder;
  ASSERT_TRUE(folder.open(box.path("names"), true));
  std::vector<std::string> made = {"plain.inf", "名前-ü.inf", "\xF0\x9D\x84\x9E clef.hlp",
                                   "a\xEF\xBF\xBD.txt"};
  for (const std::string& name : made) {
    const int fd = folder.create(name);
    ASSERT_GE(fd, 0) << name;
    ASSERT_TRUE(os::close(fd));
  }
  std::vector<std::string> names;
  ASSERT_TRUE(folder.list(names));
  std::sort(names.begin(), names.end());
  std::sort(made.begin(), made.end());
  EXPECT_EQ(names, made);
  os::Info info;
  EXPECT_TRUE(folder.stat("a\xEF\xBF\xBD.txt", info));
  EXPECT_FALSE(folder.stat("a\xED\xA0\x80.txt", info));
  EXPECT_FALSE(os::stat(box.path("names/a\xED\xA0\x80.txt"), info));
}

}  // namespace
}  // namespace ipftest

/*
 * Checks that a bounded view of bytes gives zeros for what lies past its end, whether read singly,
 * as little-endian numbers, as runs or through a narrower window.
 */
#include "helpfile/bytes.h"

#include <gtest/gtest.h>

namespace ipf {
namespace {

TEST(Bytes, ReadsZeroOutsideTheData) {
  const uint8_t data[] = {1, 2, 3, 4};
  Bytes b(data, 4, 4);
  EXPECT_EQ(b.at(3), 4);
  EXPECT_EQ(b.at(4), 0);
  EXPECT_EQ(b.at(~uint64_t(0)), 0);
  EXPECT_EQ(b.le32(0), 0x04030201u);
  EXPECT_EQ(b.le32(2), 0x00000403u);
}

TEST(Bytes, RunsAcrossTheEndAreZeroPadded) {
  const uint8_t data[] = {1, 2, 3, 4};
  Bytes b(data, 4, 4);
  EXPECT_EQ(b.run(0, 4), data);
  // Asks for offsets 2 to 6, of which only 2 and 3 hold data, so r[2] to r[4] are padding.
  const uint8_t* r = b.run(2, 5);
  EXPECT_EQ(r[0], 3);
  EXPECT_EQ(r[1], 4);
  EXPECT_EQ(r[2], 0);
  EXPECT_EQ(r[4], 0);
  EXPECT_EQ(b.run(100, Bytes::kRun)[Bytes::kRun - 1], 0);
}

TEST(Bytes, SubWindowsStopAtTheirOwnEnd) {
  const uint8_t data[] = {1, 2, 3, 4, 5, 6};
  Bytes b(data, 6, 6);
  Bytes s = b.sub(2, 2);
  EXPECT_EQ(s.at(0), 3);
  EXPECT_EQ(s.at(1), 4);
  EXPECT_EQ(s.at(2), 0);  // inside the file but past the window
  EXPECT_EQ(s.run(1, 3)[1], 0);
  // The length 100 is cut to the one byte left.
  Bytes far = b.sub(5, 100);
  EXPECT_EQ(far.at(0), 6);
  EXPECT_EQ(far.at(1), 0);
  EXPECT_EQ(b.sub(1000, 4000000000u).at(0), 0);
}

}  // namespace
}  // namespace ipf

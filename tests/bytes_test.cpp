/*
 * Checks that ByteView reads little-endian values within its bounds and refuses reads or views
 * that cross either end.
 */
#include <gtest/gtest.h>

#include "common/bytes.h"

namespace kelvaro {
namespace {

TEST(ByteView, RefusesReadsPastTheEnd) {
  const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
  ByteView v{bytes, sizeof bytes};
  uint32_t u = 0;
  EXPECT_TRUE(v.U32(2, u));
  // Offset 2 takes bytes 3 to 6, lowest byte first.
  EXPECT_EQ(u, 0x06050403u);
  EXPECT_FALSE(v.U32(3, u));
  EXPECT_FALSE(v.U32(-1, u));
  EXPECT_TRUE(v.Sub(4, 3).data == nullptr);
}

}  // namespace
}  // namespace kelvaro

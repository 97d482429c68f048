/*
 * Checks normalising on both sides of its small-length limit, and the cross product's handedness,
 * against results worked out by hand.
 */
#include "platform/math/vec.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ff {
namespace {

TEST(Vec, NormalizeGivesUnitLengthOrZeroForTinyVectors) {
  struct Case {
    Vec3 in, expected;
  };
  // The limit applies to the length, not to each component: 0.000005 on two axes is about 0.000007
  // long and gives zero, while 0.00002 becomes a full unit.
  const Case cases[] = {
      {{3, 4, 0}, {0.6f, 0.8f, 0}},
      {{0, 0, -2}, {0, 0, -1}},
      {{0.00002f, 0, 0}, {1, 0, 0}},
      {{0, 0.00001f, 0}, {0, 0, 0}},  // exactly at the limit: zero
      {{0.000005f, 0, 0.000005f}, {0, 0, 0}},
      {{0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    Vec3 n = normalize(c.in);
    EXPECT_NEAR(n.x, c.expected.x, 1e-6f);
    EXPECT_NEAR(n.y, c.expected.y, 1e-6f);
    EXPECT_NEAR(n.z, c.expected.z, 1e-6f);
    EXPECT_TRUE(is_finite(n));
  }
  EXPECT_EQ(normalize(Vec2{0.00001f, 0}), (Vec2{0, 0}));
  Vec2 n2 = normalize(Vec2{-5, 12});
  EXPECT_FLOAT_EQ(n2.x, -5.0f / 13);
  EXPECT_FLOAT_EQ(n2.y, 12.0f / 13);
}

TEST(Vec, CrossFollowsTheAxisCycle) {
  // Swapping the operands would flip the sign, so these pin the order as well as the axis.
  EXPECT_EQ(cross(Vec3::right(), Vec3::up()), Vec3::forward());
  EXPECT_EQ(cross(Vec3::up(), Vec3::forward()), Vec3::right());
  EXPECT_EQ(cross(Vec3::forward(), Vec3::right()), Vec3::up());
  EXPECT_FLOAT_EQ(distance(Vec3{1, 2, 3}, Vec3{4, 6, 3}), 5);
}

}  // namespace
}  // namespace ff

// The level fast paths must give exactly the general functions' bits (signs of zero included)
// for every input, level or not: they stand in for them in the enemies' chase, whose traces are
// compared run to run.
#include "platform/math/level_turn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "platform/math/functions.h"

namespace ff {
namespace {

bool same_bits(const Quat& a, const Quat& b) { return std::memcmp(&a, &b, sizeof(Quat)) == 0; }

::testing::AssertionResult bitwise(const Quat& fast, const Quat& general) {
  if (same_bits(fast, general)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "fast (" << fast.x << ", " << fast.y << ", " << fast.z << ", " << fast.w
                                       << ") but general (" << general.x << ", " << general.y << ", " << general.z
                                       << ", " << general.w << ")";
}

Quat level(float degrees) { return Quat::angle_axis(degrees, Vec3::up()); }

// Directions at one's own height all round the circle, along and near the axes, near the
// normalising threshold, huge, with zeros of both signs; then some that are not level.
std::vector<Vec3> directions() {
  std::vector<Vec3> out;
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> angle(-180.0f, 180.0f), scale(-6.0f, 3.0f);
  for (int i = 0; i < 4000; ++i) {
    const float a = angle(rng) * kDegToRad, len = std::pow(10.0f, scale(rng));
    out.push_back({std::sin(a) * len, 0.0f, std::cos(a) * len});
  }
  for (float d = -180; d <= 180; d += 0.25f) out.push_back({std::sin(d * kDegToRad), 0, std::cos(d * kDegToRad)});
  for (float x : {0.0f, -0.0f, 1.0f, -1.0f, 1e-5f, 1.1e-5f, -3e-6f, 1e30f, -1e30f})
    for (float z : {0.0f, -0.0f, 1.0f, -1.0f, 1e-5f, -1.2e-5f, 7e-6f, 1e30f}) {
      out.push_back({x, 0.0f, z});
      out.push_back({x, -0.0f, z});
    }
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (Vec3 v : {Vec3{1, 0.5f, 2}, Vec3{0, 1, 0}, Vec3{0, -3, 0}, Vec3{1e-7f, 1, 0}, Vec3{nan, 0, 1}, Vec3{inf, 0, 1},
                 Vec3{1, nan, 0}, Vec3{inf, 0, -inf}})
    out.push_back(v);
  return out;
}

// Level turns all round, the identity and its negative, zeros of both signs, then turns about
// other axes and rotations that are not unit length.
std::vector<Quat> rotations() {
  std::vector<Quat> out;
  std::mt19937 rng(12);
  std::uniform_real_distribution<float> angle(-360.0f, 360.0f);
  for (int i = 0; i < 300; ++i) out.push_back(level(angle(rng)));
  for (float d : {0.0f, 90.0f, 179.9f, 180.0f, 180.1f, -90.0f, 359.99f}) out.push_back(level(d));
  out.push_back({-0.0f, 0.3f, 0.0f, 0.9539392f});
  out.push_back({0.0f, -0.7071068f, -0.0f, -0.7071068f});
  out.push_back({0, 0, 0, -1});
  out.push_back({0, 2, 0, 1});
  out.push_back({0, 1e-6f, 0, 1e-6f});
  out.push_back({0, 0, 0, 0});
  out.push_back(Quat::angle_axis(30, {1, 0, 0}));
  out.push_back(Quat::from_euler({10, 40, 5}));
  return out;
}

TEST(LevelTurn, LookRotationGivesTheGeneralBitsForEveryDirection) {
  for (Vec3 d : directions()) {
    SCOPED_TRACE(::testing::Message() << "direction (" << d.x << ", " << d.y << ", " << d.z << ")");
    const Quat general = Quat::look_rotation(d, Vec3::up());
    EXPECT_TRUE(bitwise(level_look_rotation(d), general));
  }
}

TEST(LevelTurn, SlerpAndNormalizeGiveTheGeneralBitsForLevelAndOtherRotations) {
  const std::vector<Quat> qs = rotations();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float ts[] = {0.0f, 50.0f / 60.0f, 0.5f, 1.0f, 1.7f, -0.2f, 1e-4f, 0.999f, nan};
  for (size_t i = 0; i < qs.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "rotation " << i);
    EXPECT_TRUE(bitwise(level_normalize(qs[i]), normalize(qs[i])));
    EXPECT_TRUE(bitwise(level_normalize({qs[i].x * 3, qs[i].y * 3, qs[i].z * 3, qs[i].w * 3}),
                        normalize({qs[i].x * 3, qs[i].y * 3, qs[i].z * 3, qs[i].w * 3})));
    // against every rotation near it (the short lerp) and some far (the arc)
    for (size_t j = 0; j < qs.size(); j += (j % 7 == 0 ? 1 : 5)) {
      const Quat near = level(std::atan2(qs[i].y, qs[i].w) * 2 * kRadToDeg + static_cast<float>(j % 9) * 0.4f);
      for (float t : ts) {
        EXPECT_TRUE(bitwise(level_slerp(qs[i], qs[j], t), slerp(qs[i], qs[j], t))) << "far " << j << " t " << t;
        EXPECT_TRUE(bitwise(level_slerp(qs[i], near, t), slerp(qs[i], near, t))) << "near " << j << " t " << t;
      }
    }
  }
}

// The chase the enemies run, frame after frame from many starts: both ways must stay together
// over a long run, not only for one step.
TEST(LevelTurn, AChaseFollowedForManyFramesStaysBitForBitWithTheGeneralOne) {
  std::mt19937 rng(13);
  std::uniform_real_distribution<float> coord(-30.0f, 30.0f), angle(-180.0f, 180.0f);
  for (int run = 0; run < 200; ++run) {
    Quat fast = level(angle(rng)), general = fast;
    Vec3 at{coord(rng), 0.5f, coord(rng)};
    for (int frame = 0; frame < 300; ++frame) {
      const float a = 0.05f * static_cast<float>(frame + run);
      const Vec3 goal{20 * std::cos(a), 0, 20 * std::sin(a)};
      const Vec3 aim = Vec3{goal.x, at.y, goal.z} - at;
      if (!(aim.length() > kNormalizeEpsilon)) continue;
      fast = level_normalize(level_slerp(fast, level_look_rotation(aim), 50.0f / 60.0f));
      general = normalize(slerp(general, Quat::look_rotation(aim, Vec3::up()), 50.0f / 60.0f));
      ASSERT_TRUE(bitwise(fast, general)) << "run " << run << " frame " << frame;
      at = move_towards(at, goal, 0.05f);
    }
  }
}

}  // namespace
}  // namespace ff

// Expected values are worked out by hand (or from the closed-form spring), not by the code.
#include "platform/math/functions.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ff {
namespace {

struct Case3 {
  float a, b, c, expected;
};

TEST(Functions, Atan2InDegrees) {
  struct Case {
    float y, x, expected;
  };
  const Case cases[] = {{1, 1, 45},     {1, 0, 90},      {0, -1, 180},       {-1, 0, -90},
                        {-1, -1, -135}, {0, 1, 0},       {std::sqrt(3.0f), 1, 60}};
  for (const Case& c : cases) EXPECT_NEAR(atan2_deg(c.y, c.x), c.expected, 1e-4f) << c.y << "," << c.x;
}

TEST(Functions, LerpClampsTheFraction) {
  const Case3 cases[] = {{0, 10, 0.25f, 2.5f}, {0, 10, -1, 0}, {0, 10, 2, 10}, {4, -4, 0.5f, 0}};
  for (const Case3& c : cases) EXPECT_FLOAT_EQ(lerp(c.a, c.b, c.c), c.expected);
  EXPECT_FLOAT_EQ(clamp01(-0.5f), 0);
  EXPECT_FLOAT_EQ(clamp01(1.5f), 1);
  EXPECT_FLOAT_EQ(clamp(7, 1, 5), 5);
}

TEST(Functions, DeltaAngleIsTheShorterSignedDifference) {
  struct Case {
    float current, target, expected;
  };
  const Case cases[] = {{0, 90, 90},     {0, 270, -90},   {170, -170, 20}, {-170, 170, -20},
                        {350, 10, 20},   {10, 730, 0},    {0, 180, 180},   {180, 0, 180},
                        {0, -180, 180},  {-720, 45, 45},  {90, 89, -1}};
  for (const Case& c : cases)
    EXPECT_NEAR(delta_angle(c.current, c.target), c.expected, 1e-4f) << c.current << "->" << c.target;
}

TEST(Functions, MoveTowardsStepsWithoutOvershoot) {
  const Case3 cases[] = {{0, 10, 3, 3}, {9, 10, 3, 10}, {10, 0, 4, 6}, {0, -1, 5, -1}, {5, 5, 1, 5}};
  for (const Case3& c : cases) EXPECT_FLOAT_EQ(move_towards(c.a, c.b, c.c), c.expected);

  // A 3-4-5 triangle: 2.5 along a length-5 path is half way.
  Vec3 half = move_towards(Vec3{0, 0, 0}, Vec3{3, 4, 0}, 2.5f);
  EXPECT_FLOAT_EQ(half.x, 1.5f);
  EXPECT_FLOAT_EQ(half.y, 2.0f);
  EXPECT_EQ(move_towards(Vec3{0, 0, 0}, Vec3{3, 4, 0}, 10), (Vec3{3, 4, 0}));
  EXPECT_EQ(move_towards(Vec3{1, 1, 1}, Vec3{1, 1, 1}, 0), (Vec3{1, 1, 1}));
  Vec2 v2 = move_towards(Vec2{1, 1}, Vec2{1, 11}, 4);
  EXPECT_FLOAT_EQ(v2.x, 1);
  EXPECT_FLOAT_EQ(v2.y, 5);
  EXPECT_EQ(move_towards(Vec2{0, 0}, Vec2{0, 0.5f}, 1), (Vec2{0, 0.5f}));
}

TEST(Functions, PingPongIsATriangleWave) {
  struct Case {
    float v, length, expected;
  };
  // Length 3: up from 0 to 3 over [0,3], down to 0 over [3,6], period 6.
  const Case cases[] = {{0, 3, 0},     {1, 3, 1},   {2.5f, 3, 2.5f}, {3, 3, 3},  {4, 3, 2},
                        {5.5f, 3, 0.5f}, {6, 3, 0}, {7, 3, 1},       {-1, 3, 1}, {-4, 3, 2},
                        {100, 3, 2},   {0.25f, 0.5f, 0.25f}, {0.75f, 0.5f, 0.25f}, {5, 0, 0}};
  for (const Case& c : cases)
    EXPECT_NEAR(ping_pong(c.v, c.length), c.expected, 1e-5f) << c.v << " over " << c.length;
}

TEST(Functions, SmoothDampOneStepMatchesHandComputation) {
  // smooth_time 1 => omega 2; dt 0.1 => x 0.2; decay = 1/(1 + 0.2 + 0.0192 + 0.00188) = 0.8189472
  // change -10, temp (0 + 2*-10)*0.1 = -2; velocity (0 + 2*2)*decay; value 10 - 12*decay.
  float velocity = 0;
  float v = smooth_damp(0, 10, velocity, 1, 0.1f);
  EXPECT_NEAR(v, 10 - 12 * 0.8189472f, 1e-4f);
  EXPECT_NEAR(velocity, 4 * 0.8189472f, 1e-4f);
}

TEST(Functions, SmoothDampFollowsTheCriticallyDampedSpring) {
  // Closed form from rest at 0 toward 10 with omega 2: x(t) = 10 - (10 + 20t) e^(-2t),
  // v(t) = 40 t e^(-2t). The per-step fit of e^-x is close, so 60 steps land near t = 1.
  float value = 0, velocity = 0;
  for (int i = 0; i < 60; ++i) value = smooth_damp(value, 10, velocity, 1, 1.0f / 60);
  EXPECT_NEAR(value, 10 - 30 * std::exp(-2.0f), 0.01f);
  EXPECT_NEAR(velocity, 40 * std::exp(-2.0f), 0.01f);
}

TEST(Functions, SmoothDampEdgeCasesStayFinite) {
  float velocity = 3;
  EXPECT_FLOAT_EQ(smooth_damp(5, 10, velocity, 0.5f, 0), 5);  // no time, no move
  EXPECT_FLOAT_EQ(velocity, 3);

  velocity = 0;
  float snapped = smooth_damp(0, 10, velocity, 0, 1.0f / 60);  // zero time is clamped, not NaN
  EXPECT_TRUE(std::isfinite(snapped));
  EXPECT_TRUE(std::isfinite(velocity));
  EXPECT_NEAR(snapped, 10, 1e-3f);

  velocity = 0;  // a long frame must not carry the value past the target
  float long_frame = smooth_damp(0, 10, velocity, 0.1f, 5);
  EXPECT_LE(long_frame, 10);
  velocity = 0;
  EXPECT_FLOAT_EQ(smooth_damp(10, 10, velocity, 0.3f, 1.0f / 60), 10);
  EXPECT_FLOAT_EQ(velocity, 0);
}

// Runs the angle spring for `frames` frames and checks every value stays on the arc from
// `from` going `from + arc` (the shorter way), never crossing to the other side.
void expect_settles_along_arc(float from, float target, float arc) {
  float value = from, velocity = 0;
  const float lo = std::min(from, from + arc), hi = std::max(from, from + arc);
  for (int frame = 0; frame < 300; ++frame) {
    float next = smooth_damp_angle(value, target, velocity, 0.3f, 1.0f / 60);
    ASSERT_GE(next, lo - 1e-3f) << "frame " << frame;
    ASSERT_LE(next, hi + 1e-3f) << "frame " << frame;
    ASSERT_TRUE(arc > 0 ? next >= value : next <= value) << "frame " << frame << " turned back";
    value = next;
  }
  EXPECT_NEAR(delta_angle(value, target), 0, 0.01f);
  EXPECT_NEAR(velocity, 0, 0.05f);
}

TEST(Functions, SmoothDampAngleCrossesTheSeamTheShortWay) {
  expect_settles_along_arc(170, -170, 20);   // through 180, never through 0
  expect_settles_along_arc(-170, 170, -20);  // through -180
  expect_settles_along_arc(10, 350, -20);    // through 0, not round by 180
  expect_settles_along_arc(0, 90, 90);
}

}  // namespace
}  // namespace ff

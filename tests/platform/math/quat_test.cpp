// Rotations are checked against explicit rotation matrices built here, Ry * Rx * Rz.
#include "platform/math/quat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "platform/math/functions.h"

namespace ff {
namespace {

struct Mat3 {
  float m[3][3];
  Vec3 operator*(Vec3 v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
  }
  Mat3 operator*(const Mat3& o) const {
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) r.m[i][j] += m[i][k] * o.m[k][j];
    return r;
  }
};

Mat3 rot_x(float deg) {
  float c = std::cos(deg * kDegToRad), s = std::sin(deg * kDegToRad);
  return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
}
Mat3 rot_y(float deg) {
  float c = std::cos(deg * kDegToRad), s = std::sin(deg * kDegToRad);
  return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
}
Mat3 rot_z(float deg) {
  float c = std::cos(deg * kDegToRad), s = std::sin(deg * kDegToRad);
  return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

void expect_vec_near(Vec3 a, Vec3 b, float tol = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

void expect_same_rotation(Quat a, Quat b, float tol_deg = 0.05f) {
  EXPECT_LT(angle_between(a, b), tol_deg) << "a=(" << a.x << "," << a.y << "," << a.z << "," << a.w
                                          << ") b=(" << b.x << "," << b.y << "," << b.z << "," << b.w << ")";
}

TEST(Quat, SingleAxisTurnsByHand) {
  struct Case {
    Vec3 euler, in, expected;
  };
  const Case cases[] = {
      {{0, 90, 0}, Vec3::forward(), {1, 0, 0}},   // yaw right
      {{90, 0, 0}, Vec3::forward(), {0, -1, 0}},  // positive pitch looks down
      {{0, 0, 90}, Vec3::right(), {0, 1, 0}},     // roll
      {{0, 180, 0}, Vec3::forward(), {0, 0, -1}},
      // Order: z first, then x, then y.
      {{90, 90, 0}, Vec3::right(), {0, 0, -1}},
      {{90, 90, 0}, Vec3::forward(), {0, -1, 0}},
      {{90, 0, 90}, Vec3::right(), {0, 0, 1}},
      {{0, 90, 90}, Vec3::right(), {0, 1, 0}},
  };
  for (const Case& c : cases) expect_vec_near(Quat::from_euler(c.euler) * c.in, c.expected);
}

TEST(Quat, FromEulerMatchesMatrixProduct) {
  const Vec3 angles[] = {{10, 20, 30}, {-45, 130, 75}, {300, -20, 200}, {89, 1, -179}, {0, 0, 0}};
  const Vec3 probes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.3f, -2, 5}};
  for (Vec3 e : angles) {
    Quat q = Quat::from_euler(e);
    Mat3 m = rot_y(e.y) * rot_x(e.x) * rot_z(e.z);
    for (Vec3 p : probes) expect_vec_near(q * p, m * p, 1e-4f);
    expect_vec_near(q.forward(), m * Vec3::forward());
    expect_vec_near(q.up(), m * Vec3::up());
    expect_vec_near(q.right(), m * Vec3::right());
  }
}

TEST(Quat, EulerRoundTripsAndStaysInRange) {
  // Away from x = +-90 the angles come back exactly (modulo 360).
  const Vec3 exact[] = {{10, 20, 30}, {350, 200, 100}, {-10, 0, 0}, {0, 359, 0}, {300, 90, 270},
                        {45, -45, 45}, {0, 0, 0}, {80, 180, 5}};
  for (Vec3 e : exact) {
    Vec3 back = Quat::from_euler(e).euler();
    EXPECT_NEAR(delta_angle(back.x, e.x), 0, 1e-2f) << e.x << "," << e.y << "," << e.z;
    EXPECT_NEAR(delta_angle(back.y, e.y), 0, 1e-2f) << e.x << "," << e.y << "," << e.z;
    EXPECT_NEAR(delta_angle(back.z, e.z), 0, 1e-2f) << e.x << "," << e.y << "," << e.z;
  }
  EXPECT_NEAR(Quat::from_euler({-10, 0, 0}).euler().x, 350, 1e-3f);

  // Beyond +-90 of pitch, or at it, other angles describe the same rotation.
  const Vec3 any[] = {{120, 0, 0}, {90, 30, 0}, {270, 10, 40}, {-90, 45, 45}, {180, 180, 180}};
  for (Vec3 e : any) {
    Quat q = Quat::from_euler(e);
    Vec3 back = q.euler();
    for (float a : {back.x, back.y, back.z}) {
      EXPECT_GE(a, 0);
      EXPECT_LT(a, 360);
    }
    expect_same_rotation(Quat::from_euler(back), q);
  }
}

TEST(Quat, AngleAxisProductAndInverse) {
  expect_same_rotation(Quat::angle_axis(30, Vec3::up()) * Quat::angle_axis(60, Vec3::up()),
                       Quat::angle_axis(90, Vec3::up()));
  expect_same_rotation(Quat::angle_axis(90, {0, 0, 2}), Quat::from_euler({0, 0, 90}));
  EXPECT_EQ(Quat::angle_axis(45, Vec3::zero()), Quat::identity());
  EXPECT_NEAR(angle_between(Quat::angle_axis(30, Vec3::right()), Quat::angle_axis(100, Vec3::right())), 70,
              1e-2f);
  Quat q = Quat::from_euler({33, -71, 12});
  expect_vec_near(q.inverse() * (q * Vec3{1, 2, 3}), {1, 2, 3}, 1e-5f);
  Quat n = normalize(Quat{0, 0, 0, 2});
  EXPECT_EQ(n, Quat::identity());
  EXPECT_EQ(normalize(Quat{0, 0, 0, 0}), Quat::identity());
}

TEST(Quat, LookRotation) {
  expect_same_rotation(Quat::look_rotation({1, 0, 0}), Quat::from_euler({0, 90, 0}));
  expect_same_rotation(Quat::look_rotation({0, 0, -5}), Quat::from_euler({0, 180, 0}));
  expect_same_rotation(Quat::look_rotation({0, -1, 1}), Quat::from_euler({45, 0, 0}));
  EXPECT_EQ(Quat::look_rotation(Vec3::zero()), Quat::identity());

  // Up is kept as close to the requested one as the forward allows.
  Quat q = Quat::look_rotation({1, 1, 0});
  const float h = std::sqrt(0.5f);
  expect_vec_near(q.forward(), {h, h, 0});
  expect_vec_near(q.up(), {-h, h, 0});
  expect_vec_near(Quat::look_rotation({0, 0, 1}, {1, 0, 0}).up(), {1, 0, 0});

  // Straight up: the roll is undefined but the forward must still be right and finite.
  for (Vec3 f : {Vec3{0, 1, 0}, Vec3{0, -3, 0}}) {
    Quat s = Quat::look_rotation(f);
    expect_vec_near(s.forward(), normalize(f));
    EXPECT_TRUE(std::isfinite(s.w));
  }
}

TEST(Quat, FromToTakesTheShortestTurn) {
  expect_same_rotation(Quat::from_to(Vec3::forward(), Vec3::right()), Quat::angle_axis(90, Vec3::up()));
  Quat back = Quat::from_to(Vec3::forward(), {0, 0, -1});
  expect_vec_near(back * Vec3::forward(), {0, 0, -1});
  EXPECT_NEAR(angle_between(back, Quat::identity()), 180, 1e-2f);
}

TEST(Quat, SlerpShorterArcAndClampedFraction) {
  Quat a = Quat::identity(), b = Quat::angle_axis(90, Vec3::up());
  expect_same_rotation(slerp(a, b, 0.5f), Quat::angle_axis(45, Vec3::up()));
  expect_same_rotation(slerp(a, b, 0.25f), Quat::angle_axis(22.5f, Vec3::up()));
  expect_same_rotation(slerp(a, b, 2), b);
  expect_same_rotation(slerp(a, b, -1), a);
  // 10 and 350 degrees are 20 apart the short way: the midpoint is 0, not 180.
  expect_same_rotation(slerp(Quat::angle_axis(10, Vec3::up()), Quat::angle_axis(350, Vec3::up()), 0.5f), a);
  // The same rotation written as -q must not send slerp the long way round.
  Quat neg_b{-b.x, -b.y, -b.z, -b.w};
  expect_same_rotation(slerp(a, neg_b, 0.5f), Quat::angle_axis(45, Vec3::up()));
  // Nearly equal inputs take the lerp path and stay unit length.
  Quat near = slerp(a, Quat::angle_axis(0.5f, Vec3::right()), 0.5f);
  EXPECT_NEAR(dot(near, near), 1, 1e-5f);
  expect_same_rotation(near, Quat::angle_axis(0.25f, Vec3::right()), 0.01f);
}

// The products and normalize are written for speed; they must give the plain forms' bits for
// every finite input: rotations, level turns, signed zeros, numbers near the normalize's
// threshold, tiny and huge ones (products that underflow or overflow).
TEST(Quat, ProductsAndNormalizeGiveThePlainFormsBits) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f), exponent(-140.0f, 64.0f), angle(-360.0f, 360.0f);
  std::uniform_int_distribution<int> kind(0, 7);
  auto component = [&]() -> float {
    switch (kind(rng)) {
      case 0: return 0.0f;
      case 1: return -0.0f;
      case 2: return unit(rng) < 0 ? -1.0f : 1.0f;
      case 3: return unit(rng) * 1e-5f;  // about the normalize's threshold
      case 4: return std::copysign(std::exp2(exponent(rng)), unit(rng));  // subnormal to overflowing
      default: return unit(rng);
    }
  };
  auto any_quat = [&]() -> Quat {
    switch (kind(rng)) {
      case 0: return Quat::angle_axis(angle(rng), {unit(rng), unit(rng), unit(rng)});
      case 1: {
        const Quat turn = Quat::angle_axis(angle(rng), Vec3::up());  // a level turn, zeros signed both ways
        return {unit(rng) < 0 ? -0.0f : 0.0f, turn.y, unit(rng) < 0 ? -0.0f : 0.0f, turn.w};
      }
      default: return {component(), component(), component(), component()};
    }
  };
  auto same = [](const Quat& got, const Quat& want) {
    if (!is_finite(want)) {  // only a NaN's sign may differ; infinities must match
      for (int i = 0; i < 4; ++i) {
        const float g = (&got.x)[i], w = (&want.x)[i];
        if (std::isnan(w) ? !std::isnan(g) : std::memcmp(&g, &w, sizeof g) != 0) return false;
      }
      return true;
    }
    return std::memcmp(&got, &want, sizeof(Quat)) == 0;
  };
  auto text = [](const Quat& q) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "(%a, %a, %a, %a)", q.x, q.y, q.z, q.w);
    return std::string(buf);
  };
  for (int i = 0; i < 200000; ++i) {
    const Quat a = any_quat(), b = any_quat();
    ASSERT_TRUE(same(a * b, plain_product(a, b))) << text(a) << " * " << text(b);
    ASSERT_TRUE(same(a.inverse() * b, plain_product(a.inverse(), b))) << text(a) << "^-1 * " << text(b);
    ASSERT_TRUE(same(normalize(a), plain_normalize(a))) << "normalize " << text(a);
    const Vec3 v{component(), component(), component()};
    const Vec3 got = a * v, want = plain_rotate(a, v);
    ASSERT_TRUE(same({got.x, got.y, got.z, 0}, {want.x, want.y, want.z, 0}))
        << text(a) << " * (" << v.x << ", " << v.y << ", " << v.z << ")";
  }
}

}  // namespace
}  // namespace ff

// Vectors of single-precision floats: the game's positions, directions and screen points.
// Pitfall: normalize() of a vector of length 0.00001 or less gives the zero vector, never NaN.
#pragma once
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace ff {

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  // No check on the divisor: a zero `s` gives infinities or NaNs under IEEE rules, so a caller
  // that may hold a zero tests first, as normalize() does.
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
  Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
  Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
  // Exact comparison by component, with no tolerance: -0 equals 0, and a vector holding a NaN is
  // unequal even to itself.
  constexpr bool operator==(const Vec2&) const = default;
  float length() const { return std::sqrt(x * x + y * y); }
  // Saves the square root where only an order matters; compare it with a squared limit, so a reach
  // of 3 is tested against 9.
  constexpr float length_squared() const { return x * x + y * y; }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  constexpr bool operator==(const Vec3&) const = default;
  float length() const { return std::sqrt(x * x + y * y + z * z); }
  constexpr float length_squared() const { return x * x + y * y + z * z; }

  static constexpr Vec3 zero() { return {0, 0, 0}; }
  static constexpr Vec3 one() { return {1, 1, 1}; }
  static constexpr Vec3 up() { return {0, 1, 0}; }        // world up
  static constexpr Vec3 forward() { return {0, 0, 1}; }   // an object's local forward axis
  static constexpr Vec3 right() { return {1, 0, 0}; }
};

inline constexpr Vec2 operator*(float s, Vec2 v) { return v * s; }
inline constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }

inline constexpr float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The order of the arguments sets the sign: cross(right, up) is (0, 0, 1), which is forward, and
// swapping them gives (0, 0, -1). Parallel vectors, or a zero one, give zero for finite inputs of
// ordinary size.
inline constexpr Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float distance(Vec2 a, Vec2 b) { return (a - b).length(); }
inline float distance(Vec3 a, Vec3 b) { return (a - b).length(); }

inline constexpr float kNormalizeEpsilon = 0.00001f;
// (3, 4) has length 5 and becomes (0.6, 0.8). The test is written as `l > epsilon` so that a NaN
// length fails it too and takes the zero branch; callers can then detect "no direction" by
// comparing with the zero vector.
inline Vec2 normalize(Vec2 v) {
  float l = v.length();
  return l > kNormalizeEpsilon ? v / l : Vec2{};
}
inline Vec3 normalize(Vec3 v) {
  float l = v.length();
  return l > kNormalizeEpsilon ? v / l : Vec3{};
}
inline bool is_finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
inline bool is_finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// Whether all `n` floats are finite, tested together by their exponent bits (all ones is an
// infinity or a NaN, exactly what std::isfinite refuses), for checks on every mover every step.
inline bool all_finite(const float* values, size_t n) {
  // The eight exponent bits of an IEEE single. 1.0f is 0x3f800000, which leaves some of them
  // clear, while infinity is 0x7f800000 and sets them all; the sign and fraction bits are masked
  // away.
  constexpr uint32_t kExponent = 0x7f800000u;
  uint32_t any_bad = 0;
  // There is no early exit: each value is folded into `any_bad`, so the loop has no branch that
  // depends on the data. With n == 0 nothing is read and the answer is true.
  for (size_t i = 0; i < n; ++i)
    any_bad |= static_cast<uint32_t>((std::bit_cast<uint32_t>(values[i]) & kExponent) == kExponent);
  return any_bad == 0;
}

// RGBA colour, each channel 0..1.
struct Color {
  // A default colour is opaque white, which leaves another colour unchanged when multiplied with
  // it.
  float r = 1, g = 1, b = 1, a = 1;
  constexpr bool operator==(const Color&) const = default;
};

}  // namespace ff

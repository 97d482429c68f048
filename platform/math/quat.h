// Unit rotations. Euler angles are in degrees and applied about z, then x, then y
// (so a rotation is Ry * Rx * Rz acting on column vectors).
// Pitfall: look_rotation() with a zero direction returns the identity.
#pragma once
#include "platform/math/vec.h"

namespace ff {

struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quat() = default;
  constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  static constexpr Quat identity() { return {}; }

  static Quat from_euler(Vec3 degrees);
  static Quat angle_axis(float degrees, Vec3 axis);  // a zero axis gives the identity
  // The shortest turn carrying direction `from` onto `to` (identity if either is zero).
  static Quat from_to(Vec3 from, Vec3 to);
  // A rotation whose forward (+z) points along `forward` and whose up is as close to `up` as it can be.
  // When `forward` is parallel to `up` the roll is undefined: it gives from_to(+z, forward).
  static Quat look_rotation(Vec3 forward, Vec3 up = Vec3::up());

  Vec3 euler() const;  // degrees, each in [0, 360)
  Quat inverse() const { return {-x, -y, -z, w}; }
  Quat operator*(const Quat& o) const;
  Vec3 operator*(Vec3 v) const;  // rotate a vector
  Vec3 forward() const { return *this * Vec3::forward(); }
  Vec3 up() const { return *this * Vec3::up(); }
  Vec3 right() const { return *this * Vec3::right(); }
  constexpr bool operator==(const Quat&) const = default;
};

Quat normalize(Quat q);
// The product and normalize written out one component at a time: the bits that operator* and
// normalize() give for every finite input (the tests hold them to it).
Quat plain_product(const Quat& a, const Quat& b);
Quat plain_normalize(Quat q);
inline bool is_finite(const Quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
float dot(const Quat& a, const Quat& b);
// Spherical interpolation along the shorter arc; t is clamped to 0..1.
Quat slerp(Quat a, Quat b, float t);
// Angle in degrees between two rotations.
float angle_between(Quat a, Quat b);

}  // namespace ff

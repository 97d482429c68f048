#include "platform/math/quat.h"

#include <algorithm>
#include <cmath>

#include "platform/math/functions.h"

namespace ff {

namespace {

float wrap_degrees(float a) {
  float r = std::fmod(a, 360.0f);
  if (r < 0.0f) r += 360.0f;
  return r >= 360.0f ? 0.0f : r;  // -1e-6 + 360 rounds to 360
}

// The quaternion of a rotation matrix given by its columns (right, up, forward); the matrix
// must be orthonormal. Picks the largest of w, x, y, z to divide by, for precision.
Quat from_basis(Vec3 r, Vec3 u, Vec3 f) {
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quat q;
  if (trace > 0.0f) {
    float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return normalize(q);
}

}  // namespace

Quat Quat::angle_axis(float degrees, Vec3 axis) {
  Vec3 n = normalize(axis);
  if (n == Vec3::zero()) return identity();
  float half = degrees * kDegToRad * 0.5f;
  float s = std::sin(half);
  return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::from_euler(Vec3 degrees) {
  return angle_axis(degrees.y, {0, 1, 0}) * angle_axis(degrees.x, {1, 0, 0}) *
         angle_axis(degrees.z, {0, 0, 1});
}

Quat Quat::from_to(Vec3 from, Vec3 to) {
  Vec3 a = normalize(from), b = normalize(to);
  if (a == Vec3::zero() || b == Vec3::zero()) return identity();
  float d = std::clamp(dot(a, b), -1.0f, 1.0f);
  if (d < -0.999999f) {
    // Opposite directions: any axis at right angles to `from` will do.
    Vec3 axis = cross(Vec3::right(), a);
    if (axis.length_squared() < 1e-6f) axis = cross(Vec3::up(), a);
    return angle_axis(180.0f, axis);
  }
  return angle_axis(std::acos(d) * kRadToDeg, cross(a, b));
}

Quat Quat::look_rotation(Vec3 forward, Vec3 up) {
  Vec3 f = normalize(forward);
  if (f == Vec3::zero()) return identity();
  Vec3 r = normalize(cross(up, f));
  // Looking straight along `up` (or a zero up) leaves the roll undefined: take the shortest
  // turn from +z instead of producing NaN.
  if (r == Vec3::zero()) return from_to(Vec3::forward(), f);
  return from_basis(r, cross(f, r), f);
}

Vec3 Quat::euler() const {
  // Entries of the matrix Ry * Rx * Rz this quaternion stands for, in double: near x = +-90
  // the angles come from small differences and single precision would lose them.
  double qx = x, qy = y, qz = z, qw = w;
  double m02 = 2 * (qx * qz + qw * qy);
  double m22 = 1 - 2 * (qx * qx + qy * qy);
  double m12 = 2 * (qy * qz - qw * qx);
  double m10 = 2 * (qx * qy + qw * qz);
  double m11 = 1 - 2 * (qx * qx + qz * qz);
  double cos_x = std::hypot(m02, m22);
  double ex = std::atan2(-m12, cos_x), ey, ez;
  if (cos_x > 1e-6) {
    ey = std::atan2(m02, m22);
    ez = std::atan2(m10, m11);
  } else {
    // Gimbal lock: y and z turn about the same axis; put it all in y.
    double m00 = 1 - 2 * (qy * qy + qz * qz);
    double m20 = 2 * (qx * qz - qw * qy);
    ey = std::atan2(-m20, m00);
    ez = 0;
  }
  auto deg = [](double rad) { return wrap_degrees(static_cast<float>(rad * (180.0 / 3.14159265358979323846))); };
  return {deg(ex), deg(ey), deg(ez)};
}

Quat plain_product(const Quat& a, const Quat& o) {
  return {a.w * o.x + a.x * o.w + a.y * o.z - a.z * o.y,
          a.w * o.y - a.x * o.z + a.y * o.w + a.z * o.x,
          a.w * o.z + a.x * o.y - a.y * o.x + a.z * o.w,
          a.w * o.w - a.x * o.x - a.y * o.y - a.z * o.z};
}

Vec3 plain_rotate(const Quat& r, Vec3 v) {
  Vec3 q{r.x, r.y, r.z};
  Vec3 t = cross(q, v) * 2.0f;
  return v + t * r.w + cross(q, t);
}

Quat plain_normalize(Quat q) {
  float len = std::sqrt(dot(q, q));
  if (!(len > kNormalizeEpsilon)) return Quat::identity();
  return {q.x / len, q.y / len, q.z / len, q.w / len};
}

Quat slerp(Quat a, Quat b, float t) {
  t = clamp01(t);
  float d = dot(a, b);
  if (d < 0.0f) {  // q and -q are the same rotation; take the one on the shorter arc
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  if (d > 0.9995f) {  // nearly equal: sin(theta) ~ 0, a normalised lerp is exact enough
    return normalize({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                      a.w + (b.w - a.w) * t});
  }
  float theta = std::acos(d);
  float s = std::sin(theta);
  float wa = std::sin((1.0f - t) * theta) / s;
  float wb = std::sin(t * theta) / s;
  return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

float angle_between(Quat a, Quat b) {
  // From the relative rotation: atan2 keeps small angles exact where acos(dot) near 1 would
  // report a twentieth of a degree between equal rotations.
  Quat r = a.inverse() * b;
  float s = Vec3{r.x, r.y, r.z}.length();
  return 2.0f * std::atan2(s, std::fabs(r.w)) * kRadToDeg;
}

}  // namespace ff

// Each function below follows its general counterpart in quat.cpp operation for operation,
// in the same order, so that rounding is the same; where the general one divides a component
// that is known to be zero by a positive length, the zero is kept as it is (a zero divided by a
// positive number is that same zero, sign included), and every branch the level case cannot
// take exactly this way goes to the general function with the original inputs. No operation
// may be reordered or fused here: the results must stay those of the general path, bit for bit.
#include "platform/math/level_turn.h"

#include <algorithm>
#include <cmath>

namespace ff {
namespace {

Quat level_normalized(const Quat& q) {
  // dot(q, q) with x*x and z*z both +0: adding them changes nothing.
  const float len = std::sqrt(q.y * q.y + q.w * q.w);
  if (!(len > kNormalizeEpsilon)) return Quat::identity();
  return {q.x, q.y / len, q.z, q.w / len};
}

}  // namespace

Quat level_normalize(Quat q) {
  if (!is_level_turn(q)) return normalize(q);
  return level_normalized(q);
}

Quat unit_rotation(Quat q) {
  const Quat n = level_normalize(q);
  return n.x == 0 && n.y == 0 && n.z == 0 && n.w == 0 ? Quat::identity() : n;
}

Quat level_look_rotation(Vec3 forward) {
  if (forward.y != 0) return Quat::look_rotation(forward, Vec3::up());
  // f = normalize(forward); y*y is +0 and drops out of the length.
  const float l = std::sqrt(forward.x * forward.x + forward.z * forward.z);
  if (!(l > kNormalizeEpsilon)) return Quat::identity();
  const Vec3 f{forward.x / l, forward.y, forward.z / l};
  if (f == Vec3::zero()) return Quat::identity();
  // r = normalize(cross(up, f)); its y is a zero.
  const Vec3 c = cross(Vec3::up(), f);
  const float lr = c.length();
  if (!(lr > kNormalizeEpsilon)) return Quat::look_rotation(forward, Vec3::up());
  const Vec3 r{c.x / lr, c.y, c.z / lr};
  const Vec3 u = cross(f, r);  // x and z are zeros
  // from_basis(r, u, f): the branches whose quaternion is level.
  const float m00 = r.x, m01 = u.x, m02 = f.x;
  const float m10 = r.y, m11 = u.y, m12 = f.y;
  const float m20 = r.z, m21 = u.z, m22 = f.z;
  const float trace = m00 + m11 + m22;
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;  // above 2
    return level_normalized({m21 - m12, (m02 - m20) / s, m10 - m01, 0.25f * s});
  }
  if (!(m00 > m11 && m00 > m22) && m11 > m22) {
    const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    if (s > 0.0f) return level_normalized({m01 + m10, 0.25f * s, m12 + m21, (m02 - m20) / s});
  }
  return Quat::look_rotation(forward, Vec3::up());
}

Quat level_slerp(Quat a, Quat b, float t) {
  if (!is_level_turn(a) || !is_level_turn(b)) return slerp(a, b, t);
  const float tc = std::min(std::max(t, 0.0f), 1.0f);  // clamp01
  float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  Quat e = b;
  if (d < 0.0f) {
    e = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  if (!(d > 0.9995f)) return slerp(a, b, t);  // the arc's sines: nothing to skip there
  // (a t that is not a number makes x and z NaN: level_normalize then takes the general way)
  return level_normalize({a.x + (e.x - a.x) * tc, a.y + (e.y - a.y) * tc, a.z + (e.z - a.z) * tc,
                          a.w + (e.w - a.w) * tc});
}

}  // namespace ff

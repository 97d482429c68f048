// Unit rotations. Euler angles are in degrees and applied about z, then x, then y
// (so a rotation is Ry * Rx * Rz acting on column vectors).
// Pitfall: look_rotation() with a zero direction returns the identity.
#pragma once
#include <cstdint>
#include "platform/math/vec.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

inline Quat normalize(Quat q);
// The products and normalize written out one component at a time: the bits that the operator*s
// and normalize() give for every finite input (the tests hold them to it).
Quat plain_product(const Quat& a, const Quat& b);
Quat plain_normalize(Quat q);
Vec3 plain_rotate(const Quat& q, Vec3 v);  // q * v
inline bool is_finite(const Quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
// a == b, the four components compared at once where there are vector registers (the same
// answer: each pair equal as floats, so -0 equals 0 and a NaN equals nothing), for a setter
// that checks every rotation it is given for a real change.
inline bool components_equal(const Quat& a, const Quat& b) {
#if defined(__SSE2__)
  return _mm_movemask_ps(_mm_cmpeq_ps(_mm_loadu_ps(&a.x), _mm_loadu_ps(&b.x))) == 0xF;
#else
  return a == b;
#endif
}
inline float dot(const Quat& a, const Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
// Spherical interpolation along the shorter arc; t is clamped to 0..1.
Quat slerp(Quat a, Quat b, float t);
// Angle in degrees between two rotations.
float angle_between(Quat a, Quat b);

// The products and the normalize are most of the world-pose work of a crowd (its physics poses
// and its health bars), so they are here to be inlined. Their vector forms do, lane by lane,
// the very operations of the plain forms in the same order, and vector products, sums and
// quotients round as the scalar ones: the same bits for every finite input. (A difference is
// taken as the sum of the negated product, a - b being a + -b exactly; only the sign of a NaN
// may differ from the plain form.)
inline Quat Quat::operator*(const Quat& o) const {
#if defined(__SSE2__)
  const __m128 a = _mm_loadu_ps(&x);    // x y z w
  const __m128 b = _mm_loadu_ps(&o.x);  // o.x o.y o.z o.w
  const __m128 flip_13 = _mm_castsi128_ps(_mm_setr_epi32(0, INT32_MIN, 0, INT32_MIN));
  const __m128 flip_23 = _mm_castsi128_ps(_mm_setr_epi32(0, 0, INT32_MIN, INT32_MIN));
  const __m128 flip_03 = _mm_castsi128_ps(_mm_setr_epi32(INT32_MIN, 0, 0, INT32_MIN));
  // w*o.x         w*o.y         w*o.z         w*o.w
  const __m128 t1 = _mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 3, 3, 3)), b);
  // + x*o.w       - x*o.z       + x*o.y       - x*o.x
  const __m128 t2 = _mm_mul_ps(_mm_xor_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(0, 0, 0, 0)), flip_13),
                               _mm_shuffle_ps(b, b, _MM_SHUFFLE(0, 1, 2, 3)));
  // + y*o.z       + y*o.w       - y*o.x       - y*o.y
  const __m128 t3 = _mm_mul_ps(_mm_xor_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(1, 1, 1, 1)), flip_23),
                               _mm_shuffle_ps(b, b, _MM_SHUFFLE(1, 0, 3, 2)));
  // - z*o.y       + z*o.x       + z*o.w       - z*o.z
  const __m128 t4 = _mm_mul_ps(_mm_xor_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 2, 2, 2)), flip_03),
                               _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 3, 0, 1)));
  Quat r;
  _mm_storeu_ps(&r.x, _mm_add_ps(_mm_add_ps(_mm_add_ps(t1, t2), t3), t4));
  return r;
#else
  return plain_product(*this, o);
#endif
}

inline Vec3 Quat::operator*(Vec3 v) const {
#if defined(__SSE2__)
  // t = cross(q, v) * 2, then v + t * w + cross(q, t), the three axes in three lanes.
  auto yzx = [](__m128 a) { return _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1)); };
  auto zxy = [](__m128 a) { return _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 0, 2)); };
  auto cross3 = [&](__m128 a, __m128 b) { return _mm_sub_ps(_mm_mul_ps(yzx(a), zxy(b)), _mm_mul_ps(zxy(a), yzx(b))); };
  const __m128 q = _mm_loadu_ps(&x);  // the fourth lane (w) only ever meets zeros
  const __m128 p = _mm_setr_ps(v.x, v.y, v.z, 0.0f);
  const __m128 t = _mm_mul_ps(cross3(q, p), _mm_set1_ps(2.0f));
  const __m128 r = _mm_add_ps(_mm_add_ps(p, _mm_mul_ps(t, _mm_set1_ps(w))), cross3(q, t));
  alignas(16) float out[4];
  _mm_store_ps(out, r);
  return {out[0], out[1], out[2]};
#else
  return plain_rotate(*this, v);
#endif
}

inline Quat normalize(Quat q) {
#if defined(__SSE2__)
  const float len = std::sqrt(dot(q, q));
  if (!(len > kNormalizeEpsilon)) return Quat::identity();
  Quat r;
  _mm_storeu_ps(&r.x, _mm_div_ps(_mm_loadu_ps(&q.x), _mm_set1_ps(len)));  // four quotients at once
  return r;
#else
  return plain_normalize(q);
#endif
}

}  // namespace ff

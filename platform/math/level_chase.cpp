// The vector form repeats level_chase_one()'s operations (through level_turn.cpp's forms of
// look_rotation, slerp and normalize) lane by lane in the same order; vector square roots,
// divisions, products and sums round exactly as the scalar ones do, so each lane's bits are the
// scalar ones. Branches become masks: every lane computes every side and keeps its own, and a
// lane whose case the scalar code sends to a general function is marked and redone one by one.
// Keep the two in step: a change to the chase's math goes into both, and the tests compare them.
#include "platform/math/level_chase.h"

#include <algorithm>
#include "platform/math/functions.h"
#include "platform/math/level_turn.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace ff {

LevelChaseResult level_chase_one(const LevelChaseInput& in, float t) {
  const Vec3 p = in.position;
  const Vec3 aim = Vec3{in.goal.x, p.y, in.goal.z} - p;
  LevelChaseResult r;
  r.turns = aim.length() > kNormalizeEpsilon;
  r.rotation = r.turns ? level_slerp(in.rotation, level_look_rotation(aim), t) : in.rotation;
  r.unit_rotation = r.turns ? unit_rotation(r.rotation) : r.rotation;
  r.position = move_towards(p, in.goal, in.max_step);
  return r;
}

void LevelChaseColumns::set_input(std::size_t i, const LevelChaseInput& in) {
  px[i] = in.position.x, py[i] = in.position.y, pz[i] = in.position.z;
  qx[i] = in.rotation.x, qy[i] = in.rotation.y, qz[i] = in.rotation.z, qw[i] = in.rotation.w;
  gx[i] = in.goal.x, gy[i] = in.goal.y, gz[i] = in.goal.z;
  max_step[i] = in.max_step;
}

LevelChaseInput LevelChaseColumns::input(std::size_t i) const {
  return {{px[i], py[i], pz[i]}, {qx[i], qy[i], qz[i], qw[i]}, {gx[i], gy[i], gz[i]}, max_step[i]};
}

void LevelChaseColumns::set_result(std::size_t i, const LevelChaseResult& r) {
  nx[i] = r.position.x, ny[i] = r.position.y, nz[i] = r.position.z;
  rx[i] = r.rotation.x, ry[i] = r.rotation.y, rz[i] = r.rotation.z, rw[i] = r.rotation.w;
  unit[i] = r.unit_rotation;
  const float set[7] = {r.position.x, r.position.y, r.position.z, r.unit_rotation.x, r.unit_rotation.y,
                        r.unit_rotation.z, r.unit_rotation.w};
  const uint64_t bit = uint64_t{1} << i;
  turns = r.turns ? turns | bit : turns & ~bit;
  settable = r.turns && is_finite(r.rotation) && all_finite(set, 7) ? settable | bit : settable & ~bit;
}

LevelChaseResult LevelChaseColumns::result(std::size_t i) const {
  LevelChaseResult r;
  r.position = {nx[i], ny[i], nz[i]};
  r.rotation = {rx[i], ry[i], rz[i], rw[i]};
  r.unit_rotation = unit[i];
  r.turns = (turns >> i) & 1;
  return r;
}

#if defined(__SSE2__)
namespace {

// Eight walkers as two registers of four: the two halves' chains of roots and divisions are
// independent, so each waits while the other's run.
struct V {
  static constexpr int kLanes = 8;
  __m128 a, b;
  static V all(float x) { return {_mm_set1_ps(x), _mm_set1_ps(x)}; }
  static V yes() { return {_mm_castsi128_ps(_mm_set1_epi32(-1)), _mm_castsi128_ps(_mm_set1_epi32(-1))}; }
  static V flip_sign(V x) { return {_mm_xor_ps(x.a, _mm_set1_ps(-0.0f)), _mm_xor_ps(x.b, _mm_set1_ps(-0.0f))}; }
  static V load(const float* p) { return {_mm_load_ps(p), _mm_load_ps(p + 4)}; }
  static void store(float* p, V x) {
    _mm_store_ps(p, x.a);
    _mm_store_ps(p + 4, x.b);
  }
  // to[l] = {x, y, z, w} of lane l
  static void store_records(Quat* to, V x, V y, V z, V w) {
    records(to, x.a, y.a, z.a, w.a);
    records(to + 4, x.b, y.b, z.b, w.b);
  }
  static void records(Quat* to, __m128 x, __m128 y, __m128 z, __m128 w) {
    _MM_TRANSPOSE4_PS(x, y, z, w);
    _mm_store_ps(&to[0].x, x);
    _mm_store_ps(&to[1].x, y);
    _mm_store_ps(&to[2].x, z);
    _mm_store_ps(&to[3].x, w);
  }
};

template <class F>
V each(V x, V y, F f) { return {f(x.a, y.a), f(x.b, y.b)}; }
V add(V x, V y) { return each(x, y, [](__m128 p, __m128 q) { return _mm_add_ps(p, q); }); }
V sub(V x, V y) { return each(x, y, [](__m128 p, __m128 q) { return _mm_sub_ps(p, q); }); }
V mul(V x, V y) { return each(x, y, [](__m128 p, __m128 q) { return _mm_mul_ps(p, q); }); }
V div(V x, V y) { return each(x, y, [](__m128 p, __m128 q) { return _mm_div_ps(p, q); }); }
V root(V x) { return {_mm_sqrt_ps(x.a), _mm_sqrt_ps(x.b)}; }
// false where either is NaN, as a > b is
V gt(V x, V y) { return each(x, y, [](__m128 p, __m128 q) { return _mm_cmpgt_ps(p, q); }); }
V lt(V x, V y) { return each(x, y, [](__m128 p, __m128 q) { return _mm_cmplt_ps(p, q); }); }
V le(V x, V y) { return each(x, y, [](__m128 p, __m128 q) { return _mm_cmple_ps(p, q); }); }
V eq(V x, V y) { return each(x, y, [](__m128 p, __m128 q) { return _mm_cmpeq_ps(p, q); }); }
V both(V x, V y) { return each(x, y, [](__m128 p, __m128 q) { return _mm_and_ps(p, q); }); }
V either(V x, V y) { return each(x, y, [](__m128 p, __m128 q) { return _mm_or_ps(p, q); }); }
V unless(V m, V x) { return each(m, x, [](__m128 p, __m128 q) { return _mm_andnot_ps(p, q); }); }  // x where m is false
int lanes(V m) { return _mm_movemask_ps(m.a) | (_mm_movemask_ps(m.b) << 4); }

}  // namespace
}  // namespace ff

#include "platform/math/level_chase_lanes.h"

namespace ff {

namespace {

using Lanes = int (*)(LevelChaseColumns&, std::size_t, float);

bool has_wide_lanes() {
#if defined(FF_CHASE_WIDE_LANES)
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
#else
  return false;
#endif
}

// `group` walkers at a time (a divisor of the columns' size).
void chase_in_lanes(Lanes lanes_of_group, std::size_t group, LevelChaseColumns& c, std::size_t n, float t) {
  // A part group's spare lanes chase a copy of the first walker, so they meet no number the
  // walkers do not; their results and bits are dropped.
  const std::size_t whole = (n + group - 1) / group * group;
  for (std::size_t i = n; i < whole; ++i) c.set_input(i, c.input(0));
  c.turns = 0;
  c.settable = 0;
  for (std::size_t i = 0; i < whole; i += group) {
    const int redo = lanes_of_group(c, i, t);
    if (redo)
      for (std::size_t l = 0; l < group; ++l)
        if ((redo >> l) & 1) c.set_result(i + l, level_chase_one(c.input(i + l), t));
  }
  if (n < LevelChaseColumns::kMax) {
    const uint64_t walkers = (uint64_t{1} << n) - 1;
    c.turns &= walkers;
    c.settable &= walkers;
  }
}

}  // namespace

bool has_chase_lanes(ChaseLanes lanes) { return lanes == ChaseLanes::Narrow || has_wide_lanes(); }

void level_chase(LevelChaseColumns& c, std::size_t n, float t, ChaseLanes lanes) {
  if (n == 0) {
    c.turns = c.settable = 0;
    return;
  }
#if defined(FF_CHASE_WIDE_LANES)
  if (lanes == ChaseLanes::Wide && has_wide_lanes()) return chase_in_lanes(chase_lanes_wide, kWideLanes, c, n, t);
#endif
  (void)lanes;
  chase_in_lanes(chase_lanes<V>, V::kLanes, c, n, t);
}

void level_chase(LevelChaseColumns& c, std::size_t n, float t) {
  level_chase(c, n, t, has_wide_lanes() ? ChaseLanes::Wide : ChaseLanes::Narrow);
}

#else

bool has_chase_lanes(ChaseLanes lanes) { return lanes == ChaseLanes::Narrow; }

void level_chase(LevelChaseColumns& c, std::size_t n, float t, ChaseLanes) {
  c.turns = c.settable = 0;
  for (std::size_t i = 0; i < n; ++i) c.set_result(i, level_chase_one(c.input(i), t));
}

void level_chase(LevelChaseColumns& c, std::size_t n, float t) { level_chase(c, n, t, ChaseLanes::Narrow); }

#endif

// The records' form goes through the columns, a column's worth of walkers at a time.
void level_chase(const LevelChaseInput* in, LevelChaseResult* out, std::size_t n, float t, ChaseLanes lanes) {
  LevelChaseColumns c;
  for (std::size_t at = 0; at < n; at += LevelChaseColumns::kMax) {
    const std::size_t m = std::min(n - at, LevelChaseColumns::kMax);
    for (std::size_t i = 0; i < m; ++i) c.set_input(i, in[at + i]);
    level_chase(c, m, t, lanes);
    for (std::size_t i = 0; i < m; ++i) out[at + i] = c.result(i);
  }
}

void level_chase(const LevelChaseInput* in, LevelChaseResult* out, std::size_t n, float t) {
  level_chase(in, out, n, t, has_chase_lanes(ChaseLanes::Wide) ? ChaseLanes::Wide : ChaseLanes::Narrow);
}

}  // namespace ff

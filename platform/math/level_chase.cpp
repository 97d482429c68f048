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

#if defined(__SSE2__)
namespace {

// Eight walkers as two registers of four: the two halves' chains of roots and divisions are
// independent, so each waits while the other's run.
struct V {
  __m128 a, b;
  static V all(float x) { return {_mm_set1_ps(x), _mm_set1_ps(x)}; }
  static V yes() { return {_mm_castsi128_ps(_mm_set1_epi32(-1)), _mm_castsi128_ps(_mm_set1_epi32(-1))}; }
  static V flip_sign(V x) { return {_mm_xor_ps(x.a, _mm_set1_ps(-0.0f)), _mm_xor_ps(x.b, _mm_set1_ps(-0.0f))}; }
  template <class F>
  static V of(const LevelChaseInput* in, F field) {
    return {_mm_setr_ps(field(in[0]), field(in[1]), field(in[2]), field(in[3])),
            _mm_setr_ps(field(in[4]), field(in[5]), field(in[6]), field(in[7]))};
  }
  static void gather(const LevelChaseInput* in, V (&to)[11]) {
    to[0] = of(in, [](const LevelChaseInput& c) { return c.position.x; });
    to[1] = of(in, [](const LevelChaseInput& c) { return c.position.y; });
    to[2] = of(in, [](const LevelChaseInput& c) { return c.position.z; });
    to[3] = of(in, [](const LevelChaseInput& c) { return c.rotation.x; });
    to[4] = of(in, [](const LevelChaseInput& c) { return c.rotation.y; });
    to[5] = of(in, [](const LevelChaseInput& c) { return c.rotation.z; });
    to[6] = of(in, [](const LevelChaseInput& c) { return c.rotation.w; });
    to[7] = of(in, [](const LevelChaseInput& c) { return c.goal.x; });
    to[8] = of(in, [](const LevelChaseInput& c) { return c.goal.y; });
    to[9] = of(in, [](const LevelChaseInput& c) { return c.goal.z; });
    to[10] = of(in, [](const LevelChaseInput& c) { return c.max_step; });
  }
  // position, rotation, unit_rotation as lanes, and the mask of those that turn
  static void scatter(const V (&keep)[11], V turns, LevelChaseResult* out);
};
int lanes(V m);

void V::scatter(const V (&keep)[11], V turns, LevelChaseResult* out) {
  alignas(16) float f[11][8];
  for (int i = 0; i < 11; ++i) {
    _mm_store_ps(f[i], keep[i].a);
    _mm_store_ps(f[i] + 4, keep[i].b);
  }
  const int turning = lanes(turns);
  for (int l = 0; l < 8; ++l) {
    out[l].position = {f[0][l], f[1][l], f[2][l]};
    out[l].rotation = {f[3][l], f[4][l], f[5][l], f[6][l]};
    out[l].unit_rotation = {f[7][l], f[8][l], f[9][l], f[10][l]};
    out[l].turns = (turning >> l) & 1;
  }
}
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

using Lanes = int (*)(const LevelChaseInput*, LevelChaseResult*, float);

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

void chase_in_lanes(Lanes lanes_of_eight, const LevelChaseInput* in, LevelChaseResult* out, std::size_t n, float t) {
  std::size_t i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    const int redo = lanes_of_eight(in + i, out + i, t);
    if (redo)
      for (int l = 0; l < kLanes; ++l)
        if ((redo >> l) & 1) out[i + l] = level_chase_one(in[i + l], t);
  }
  for (; i < n; ++i) out[i] = level_chase_one(in[i], t);
}

}  // namespace

bool has_chase_lanes(ChaseLanes lanes) { return lanes == ChaseLanes::Narrow || has_wide_lanes(); }

void level_chase(const LevelChaseInput* in, LevelChaseResult* out, std::size_t n, float t, ChaseLanes lanes) {
#if defined(FF_CHASE_WIDE_LANES)
  if (lanes == ChaseLanes::Wide && has_wide_lanes()) return chase_in_lanes(chase_lanes_wide, in, out, n, t);
#endif
  (void)lanes;
  chase_in_lanes(chase_lanes<V>, in, out, n, t);
}

void level_chase(const LevelChaseInput* in, LevelChaseResult* out, std::size_t n, float t) {
  level_chase(in, out, n, t, has_wide_lanes() ? ChaseLanes::Wide : ChaseLanes::Narrow);
}

#else

bool has_chase_lanes(ChaseLanes lanes) { return lanes == ChaseLanes::Narrow; }

void level_chase(const LevelChaseInput* in, LevelChaseResult* out, std::size_t n, float t, ChaseLanes) {
  for (std::size_t i = 0; i < n; ++i) out[i] = level_chase_one(in[i], t);
}

void level_chase(const LevelChaseInput* in, LevelChaseResult* out, std::size_t n, float t) {
  level_chase(in, out, n, t, ChaseLanes::Narrow);
}

#endif

}  // namespace ff

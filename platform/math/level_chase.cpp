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
};
template <class F>
V each(V x, V y, F f) { return {f(x.a, y.a), f(x.b, y.b)}; }
V all(float x) { return {_mm_set1_ps(x), _mm_set1_ps(x)}; }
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
V pick(V m, V x, V y) { return either(both(m, x), unless(m, y)); }  // m ? x : y
V negated(V x) { return each(x, all(-0.0f), [](__m128 p, __m128 q) { return _mm_xor_ps(p, q); }); }
int lanes(V m) { return _mm_movemask_ps(m.a) | (_mm_movemask_ps(m.b) << 4); }
constexpr int kLanes = 8;

struct Lanes {
  template <class F>
  static V of(const LevelChaseInput* in, F field) {
    return {_mm_setr_ps(field(in[0]), field(in[1]), field(in[2]), field(in[3])),
            _mm_setr_ps(field(in[4]), field(in[5]), field(in[6]), field(in[7]))};
  }
};
#define FF_LANES(expr) Lanes::of(in, [](const LevelChaseInput& c) { return c.expr; })

// kLanes walkers; returns the mask (bit per lane) of those to redo one by one.
int chase_lanes(const LevelChaseInput* in, LevelChaseResult* out, float t) {
  const V zero = all(0.0f), one = all(1.0f), eps = all(kNormalizeEpsilon);
  const V yes = {_mm_castsi128_ps(_mm_set1_epi32(-1)), _mm_castsi128_ps(_mm_set1_epi32(-1))};  // a lane's true
  const V px = FF_LANES(position.x), py = FF_LANES(position.y), pz = FF_LANES(position.z);
  const V qx = FF_LANES(rotation.x), qy = FF_LANES(rotation.y), qz = FF_LANES(rotation.z),
          qw = FF_LANES(rotation.w);
  const V gx = FF_LANES(goal.x), gy = FF_LANES(goal.y), gz = FF_LANES(goal.z);
  const V step = FF_LANES(max_step);

  // aim and whether it turns
  const V ax = sub(gx, px), ay = sub(py, py), az = sub(gz, pz);
  const V len = root(add(add(mul(ax, ax), mul(ay, ay)), mul(az, az)));
  const V turns = gt(len, eps);
  V general = unless(both(eq(ay, zero), both(eq(qx, zero), eq(qz, zero))), yes);  // not level

  // level_look_rotation(aim)
  const V fx = div(ax, len), fy = ay, fz = div(az, len);
  general = either(general, both(eq(fx, zero), both(eq(fy, zero), eq(fz, zero))));
  const V cx = sub(fz, mul(zero, fy)), cy = sub(mul(zero, fx), mul(zero, fz)), cz = sub(mul(zero, fy), fx);
  const V lr = root(add(add(mul(cx, cx), mul(cy, cy)), mul(cz, cz)));
  general = either(general, unless(gt(lr, eps), yes));
  const V rx = div(cx, lr), ry = cy, rz = div(cz, lr);
  const V ux = sub(mul(fy, rz), mul(fz, ry)), uy = sub(mul(fz, rx), mul(fx, rz)), uz = sub(mul(fx, ry), mul(fy, rx));
  const V trace = add(add(rx, uy), fz);
  const V first = gt(trace, zero);
  const V s1 = mul(root(add(trace, one)), all(2.0f));
  const V s3 = mul(root(sub(sub(add(one, uy), rx), fz)), all(2.0f));
  const V third = both(unless(first, unless(both(gt(rx, uy), gt(rx, fz)), gt(uy, fz))), gt(s3, zero));
  general = either(general, unless(either(first, third), yes));
  const V s = pick(first, s1, s3);
  const V bx0 = pick(first, sub(uz, fy), add(ux, ry));
  const V by0 = pick(first, div(sub(fx, rz), s), mul(all(0.25f), s));
  const V bz0 = pick(first, sub(ry, ux), add(fy, uz));
  const V bw0 = pick(first, mul(all(0.25f), s), div(sub(fx, rz), s));
  const V bl = root(add(mul(by0, by0), mul(bw0, bw0)));
  const V bunit = gt(bl, eps);
  const V bx = pick(bunit, bx0, zero), by = pick(bunit, div(by0, bl), zero), bz = pick(bunit, bz0, zero),
          bw = pick(bunit, div(bw0, bl), one);

  // level_slerp(rotation, b, t): the short lerp
  const V tc = all(std::min(std::max(t, 0.0f), 1.0f));
  const V d0 = add(add(add(mul(qx, bx), mul(qy, by)), mul(qz, bz)), mul(qw, bw));
  const V flip = lt(d0, zero);
  const V ex = pick(flip, negated(bx), bx), ey = pick(flip, negated(by), by), ez = pick(flip, negated(bz), bz),
          ew = pick(flip, negated(bw), bw);
  const V d = pick(flip, negated(d0), d0);
  general = either(general, unless(gt(d, all(0.9995f)), yes));
  const V lx = add(qx, mul(sub(ex, qx), tc)), ly = add(qy, mul(sub(ey, qy), tc)), lz = add(qz, mul(sub(ez, qz), tc)),
          lw = add(qw, mul(sub(ew, qw), tc));
  general = either(general, unless(both(eq(lx, zero), eq(lz, zero)), yes));
  const V ll = root(add(mul(ly, ly), mul(lw, lw)));
  const V lunit = gt(ll, eps);
  const V ox = pick(lunit, lx, zero), oy = pick(lunit, div(ly, ll), zero), oz = pick(lunit, lz, zero),
          ow = pick(lunit, div(lw, ll), one);

  // unit_rotation(o): o is level here (lx and lz are zeros or the lane is redone), so it is
  // level_normalize's level form, then a zero made the identity
  const V ol = root(add(mul(oy, oy), mul(ow, ow)));
  const V ounit = gt(ol, eps);
  V vx = pick(ounit, ox, zero), vy = pick(ounit, div(oy, ol), zero), vz = pick(ounit, oz, zero),
    vw = pick(ounit, div(ow, ol), one);
  const V void_turn = both(both(eq(vx, zero), eq(vy, zero)), both(eq(vz, zero), eq(vw, zero)));
  vx = pick(void_turn, zero, vx);
  vy = pick(void_turn, zero, vy);
  vz = pick(void_turn, zero, vz);
  vw = pick(void_turn, one, vw);

  // move_towards(position, goal, max_step)
  const V dx = sub(gx, px), dy = sub(gy, py), dz = sub(gz, pz);
  const V dist = root(add(add(mul(dx, dx), mul(dy, dy)), mul(dz, dz)));
  const V arrive = either(le(dist, step), eq(dist, zero));
  const V k = div(step, dist);
  const V nx = pick(arrive, gx, add(px, mul(dx, k))), ny = pick(arrive, gy, add(py, mul(dy, k))),
          nz = pick(arrive, gz, add(pz, mul(dz, k)));

  alignas(16) float f[11][kLanes];
  const V keep[11] = {nx, ny, nz, pick(turns, ox, qx), pick(turns, oy, qy), pick(turns, oz, qz), pick(turns, ow, qw),
                      pick(turns, vx, qx), pick(turns, vy, qy), pick(turns, vz, qz), pick(turns, vw, qw)};
  for (int i = 0; i < 11; ++i) {
    _mm_store_ps(f[i], keep[i].a);
    _mm_store_ps(f[i] + 4, keep[i].b);
  }
  const int turning = lanes(turns);
  for (int l = 0; l < kLanes; ++l) {
    out[l].position = {f[0][l], f[1][l], f[2][l]};
    out[l].rotation = {f[3][l], f[4][l], f[5][l], f[6][l]};
    out[l].unit_rotation = {f[7][l], f[8][l], f[9][l], f[10][l]};
    out[l].turns = (turning >> l) & 1;
  }
  return lanes(both(general, turns));
}
#undef FF_LANES

}  // namespace

void level_chase(const LevelChaseInput* in, LevelChaseResult* out, std::size_t n, float t) {
  std::size_t i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    const int redo = chase_lanes(in + i, out + i, t);
    if (redo)
      for (int l = 0; l < kLanes; ++l)
        if ((redo >> l) & 1) out[i + l] = level_chase_one(in[i + l], t);
  }
  for (; i < n; ++i) out[i] = level_chase_one(in[i], t);
}

#else

void level_chase(const LevelChaseInput* in, LevelChaseResult* out, std::size_t n, float t) {
  for (std::size_t i = 0; i < n; ++i) out[i] = level_chase_one(in[i], t);
}

#endif

}  // namespace ff

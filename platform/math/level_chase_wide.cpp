// The chase's lanes in 256-bit registers, for processors that have them (AVX2): eight walkers
// a register, two registers (sixteen walkers) at a time so that two chains of roots and
// divisions overlap (one alone leaves the units waiting on each step; four spill more than
// they gain), one blend for each choice between lanes; the same operations lane by lane (no
// fused multiply-adds, which round once where the scalar code rounds twice), so the same bits.
// level_chase() picks this form at run time; nothing else calls it.
// Pitfall: with only the first 256-bit extension the compiler spells a blend out one lane at a
// time; AVX2 keeps it one instruction.
#include <cstddef>
#include "platform/math/functions.h"
#include "platform/math/level_chase.h"

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>

// Only what is defined from here on is compiled for the wide registers; everything included
// above keeps the build's own target. The two compilers spell that differently.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace ff {
namespace {

struct W {
  __m256 v;
  static W all(float x) { return {_mm256_set1_ps(x)}; }
  static W yes() { return {_mm256_castsi256_ps(_mm256_set1_epi32(-1))}; }
  static W flip_sign(W x) { return {_mm256_xor_ps(x.v, _mm256_set1_ps(-0.0f))}; }
  static W load(const float* p) { return {_mm256_load_ps(p)}; }
  static void store(float* p, W x) { _mm256_store_ps(p, x.v); }
  static void store_records(Quat* to, W x, W y, W z, W w) {
    const __m256 u0 = _mm256_unpacklo_ps(x.v, y.v), u1 = _mm256_unpackhi_ps(x.v, y.v);
    const __m256 u2 = _mm256_unpacklo_ps(z.v, w.v), u3 = _mm256_unpackhi_ps(z.v, w.v);
    // m[j]: record j low, record j + 4 high
    const __m256 m[4] = {_mm256_shuffle_ps(u0, u2, _MM_SHUFFLE(1, 0, 1, 0)), _mm256_shuffle_ps(u0, u2, _MM_SHUFFLE(3, 2, 3, 2)),
                         _mm256_shuffle_ps(u1, u3, _MM_SHUFFLE(1, 0, 1, 0)), _mm256_shuffle_ps(u1, u3, _MM_SHUFFLE(3, 2, 3, 2))};
    for (int j = 0; j < 4; ++j) {
      _mm_store_ps(&to[j].x, _mm256_castps256_ps128(m[j]));
      _mm_store_ps(&to[j + 4].x, _mm256_extractf128_ps(m[j], 1));
    }
  }
};

W add(W x, W y) { return {_mm256_add_ps(x.v, y.v)}; }
W sub(W x, W y) { return {_mm256_sub_ps(x.v, y.v)}; }
W mul(W x, W y) { return {_mm256_mul_ps(x.v, y.v)}; }
W div(W x, W y) { return {_mm256_div_ps(x.v, y.v)}; }
W root(W x) { return {_mm256_sqrt_ps(x.v)}; }
// The predicates of the narrow form's compares (false where either is NaN, as a > b is).
W gt(W x, W y) { return {_mm256_cmp_ps(x.v, y.v, _CMP_GT_OS)}; }
W lt(W x, W y) { return {_mm256_cmp_ps(x.v, y.v, _CMP_LT_OS)}; }
W le(W x, W y) { return {_mm256_cmp_ps(x.v, y.v, _CMP_LE_OS)}; }
W eq(W x, W y) { return {_mm256_cmp_ps(x.v, y.v, _CMP_EQ_OQ)}; }
W both(W x, W y) { return {_mm256_and_ps(x.v, y.v)}; }
W either(W x, W y) { return {_mm256_or_ps(x.v, y.v)}; }
W unless(W m, W x) { return {_mm256_andnot_ps(m.v, x.v)}; }  // x where m is false
int lanes(W m) { return _mm256_movemask_ps(m.v); }
W pick(W m, W x, W y) { return {_mm256_blendv_ps(y.v, x.v, m.v)}; }  // m ? x : y, m a lane mask

// Sixteen walkers as two registers of eight: one group's chain of roots and divisions leaves
// the units idle while each waits on the last; two independent chains fill those waits.
struct W2 {
  static constexpr int kLanes = 2 * 8;
  W a, b;
  static W2 all(float x) { return {W::all(x), W::all(x)}; }
  static W2 yes() { return {W::yes(), W::yes()}; }
  static W2 flip_sign(W2 x) { return {W::flip_sign(x.a), W::flip_sign(x.b)}; }
  static W2 load(const float* p) { return {W::load(p), W::load(p + 8)}; }
  static void store(float* p, W2 x) {
    W::store(p, x.a);
    W::store(p + 8, x.b);
  }
  static void store_records(Quat* to, W2 x, W2 y, W2 z, W2 w) {
    W::store_records(to, x.a, y.a, z.a, w.a);
    W::store_records(to + 8, x.b, y.b, z.b, w.b);
  }
};
W2 add(W2 x, W2 y) { return {add(x.a, y.a), add(x.b, y.b)}; }
W2 sub(W2 x, W2 y) { return {sub(x.a, y.a), sub(x.b, y.b)}; }
W2 mul(W2 x, W2 y) { return {mul(x.a, y.a), mul(x.b, y.b)}; }
W2 div(W2 x, W2 y) { return {div(x.a, y.a), div(x.b, y.b)}; }
W2 root(W2 x) { return {root(x.a), root(x.b)}; }
W2 gt(W2 x, W2 y) { return {gt(x.a, y.a), gt(x.b, y.b)}; }
W2 lt(W2 x, W2 y) { return {lt(x.a, y.a), lt(x.b, y.b)}; }
W2 le(W2 x, W2 y) { return {le(x.a, y.a), le(x.b, y.b)}; }
W2 eq(W2 x, W2 y) { return {eq(x.a, y.a), eq(x.b, y.b)}; }
W2 both(W2 x, W2 y) { return {both(x.a, y.a), both(x.b, y.b)}; }
W2 either(W2 x, W2 y) { return {either(x.a, y.a), either(x.b, y.b)}; }
W2 unless(W2 m, W2 x) { return {unless(m.a, x.a), unless(m.b, x.b)}; }
int lanes(W2 m) { return lanes(m.a) | (lanes(m.b) << 8); }
W2 pick(W2 m, W2 x, W2 y) { return {pick(m.a, x.a, y.a), pick(m.b, x.b, y.b)}; }

}  // namespace
}  // namespace ff

#include "platform/math/level_chase_lanes.h"

namespace ff {

static_assert(W2::kLanes == kWideLanes);
int chase_lanes_wide(LevelChaseColumns& c, std::size_t at, float t) { return chase_lanes<W2>(c, at, t); }

}  // namespace ff

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif

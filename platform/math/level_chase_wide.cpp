// The chase's eight lanes in one 256-bit register each, for processors that have them: half the
// vector operations of the two-halves form and no shuffling between them, the same operations
// lane by lane (no fused multiply-adds, which round once where the scalar code rounds twice),
// so the same bits. level_chase() picks this form at run time; nothing else calls it.
#include "platform/math/functions.h"
#include "platform/math/level_chase.h"

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>

// Only what is defined from here on is compiled for the wide registers; everything included
// above keeps the build's own target.
#pragma GCC push_options
#pragma GCC target("avx")

namespace ff {
namespace {

struct W {
  __m256 v;
  static W all(float x) { return {_mm256_set1_ps(x)}; }
  static W yes() { return {_mm256_castsi256_ps(_mm256_set1_epi32(-1))}; }
  static W flip_sign(W x) { return {_mm256_xor_ps(x.v, _mm256_set1_ps(-0.0f))}; }
  template <class F>
  static W of(const LevelChaseInput* in, F field) {
    return {_mm256_setr_ps(field(in[0]), field(in[1]), field(in[2]), field(in[3]), field(in[4]), field(in[5]),
                           field(in[6]), field(in[7]))};
  }
  static void store(float* to, W x) { _mm256_store_ps(to, x.v); }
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

}  // namespace
}  // namespace ff

#include "platform/math/level_chase_lanes.h"

namespace ff {

int chase_lanes_wide(const LevelChaseInput* in, LevelChaseResult* out, float t) { return chase_lanes<W>(in, out, t); }

}  // namespace ff

#pragma GCC pop_options

#endif

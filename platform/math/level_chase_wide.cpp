// The chase's eight lanes in one 256-bit register each, for processors that have them (AVX2):
// half the vector operations of the two-halves form and one blend for each choice between
// lanes; the same operations lane by lane (no fused multiply-adds, which round once where the
// scalar code rounds twice), so the same bits.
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

}  // namespace
}  // namespace ff

#include "platform/math/level_chase_lanes.h"

namespace ff {

int chase_lanes_wide(LevelChaseColumns& c, std::size_t at, float t) { return chase_lanes<W>(c, at, t); }

}  // namespace ff

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif

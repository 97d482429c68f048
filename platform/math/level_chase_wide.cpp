// The chase's eight lanes in one 256-bit register each, for processors that have them (AVX2):
// half the vector operations of the two-halves form, one blend for each choice between lanes,
// and records moved in and out by transposing; the same operations lane by lane (no fused
// multiply-adds, which round once where the scalar code rounds twice), so the same bits.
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
  static void gather(const LevelChaseInput* in, W (&to)[11]);
  static void scatter(const W (&keep)[11], W turns, LevelChaseResult* out);
};

// The records are moved in and out of lanes whole, by transposing: eight rows of eight floats
// (and of four) become eight (four) lanes and back, instead of one float at a time.
static_assert(sizeof(Vec3) == 12 && sizeof(Quat) == 16, "packed vectors");
static_assert(offsetof(LevelChaseInput, rotation) == 12 && offsetof(LevelChaseInput, goal) == 28 &&
                  offsetof(LevelChaseInput, max_step) == 40 && sizeof(LevelChaseInput) == 44,
              "a walker's inputs are eleven floats in a row");
static_assert(offsetof(LevelChaseResult, rotation) == 12 && offsetof(LevelChaseResult, unit_rotation) == 28 &&
                  offsetof(LevelChaseResult, turns) == 44 && sizeof(LevelChaseResult) == 48,
              "a walker's results are eleven floats and the turn's word in a row");

// r[i] = the eight floats of row i; on return r[j] = the j-th float of every row.
[[gnu::always_inline]] inline void transpose8(__m256 (&r)[8]) {
  __m256 t[8], s[8];
  for (int i = 0; i < 8; i += 2) {
    t[i] = _mm256_unpacklo_ps(r[i], r[i + 1]);
    t[i + 1] = _mm256_unpackhi_ps(r[i], r[i + 1]);
  }
  for (int i = 0; i < 8; i += 4) {
    s[i] = _mm256_shuffle_ps(t[i], t[i + 2], _MM_SHUFFLE(1, 0, 1, 0));
    s[i + 1] = _mm256_shuffle_ps(t[i], t[i + 2], _MM_SHUFFLE(3, 2, 3, 2));
    s[i + 2] = _mm256_shuffle_ps(t[i + 1], t[i + 3], _MM_SHUFFLE(1, 0, 1, 0));
    s[i + 3] = _mm256_shuffle_ps(t[i + 1], t[i + 3], _MM_SHUFFLE(3, 2, 3, 2));
  }
  for (int j = 0; j < 4; ++j) {
    r[j] = _mm256_permute2f128_ps(s[j], s[j + 4], 0x20);
    r[j + 4] = _mm256_permute2f128_ps(s[j], s[j + 4], 0x31);
  }
}

// m[i] holds row i in its low half and row i + 4 in its high half; on return m[j] holds the
// j-th float of rows 0-3 low and of rows 4-7 high. Its own inverse.
[[gnu::always_inline]] inline void transpose4x2(__m256 (&m)[4]) {
  const __m256 u0 = _mm256_unpacklo_ps(m[0], m[1]), u1 = _mm256_unpackhi_ps(m[0], m[1]);
  const __m256 u2 = _mm256_unpacklo_ps(m[2], m[3]), u3 = _mm256_unpackhi_ps(m[2], m[3]);
  m[0] = _mm256_shuffle_ps(u0, u2, _MM_SHUFFLE(1, 0, 1, 0));
  m[1] = _mm256_shuffle_ps(u0, u2, _MM_SHUFFLE(3, 2, 3, 2));
  m[2] = _mm256_shuffle_ps(u1, u3, _MM_SHUFFLE(1, 0, 1, 0));
  m[3] = _mm256_shuffle_ps(u1, u3, _MM_SHUFFLE(3, 2, 3, 2));
}

void W::gather(const LevelChaseInput* in, W (&to)[11]) {
  __m256 r[8];  // position, rotation, goal.x
  for (int i = 0; i < 8; ++i) r[i] = _mm256_loadu_ps(&in[i].position.x);
  transpose8(r);
  for (int j = 0; j < 8; ++j) to[j].v = r[j];
  __m256 m[4];  // goal, max_step (goal.x again, unused)
  for (int i = 0; i < 4; ++i)
    m[i] = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(&in[i].goal.x)), _mm_loadu_ps(&in[i + 4].goal.x), 1);
  transpose4x2(m);
  for (int j = 1; j < 4; ++j) to[7 + j].v = m[j];
}

void W::scatter(const W (&keep)[11], W turns, LevelChaseResult* out) {
  __m256 r[8];  // position, rotation, unit_rotation.x
  for (int j = 0; j < 8; ++j) r[j] = keep[j].v;
  transpose8(r);
  for (int i = 0; i < 8; ++i) _mm256_storeu_ps(&out[i].position.x, r[i]);
  // unit_rotation's y, z, w and the word holding `turns` (1 or 0 in its first byte, zero padding)
  __m256 m[4] = {keep[8].v, keep[9].v, keep[10].v, _mm256_and_ps(turns.v, _mm256_castsi256_ps(_mm256_set1_epi32(1)))};
  transpose4x2(m);
  for (int i = 0; i < 4; ++i) {
    _mm_storeu_ps(&out[i].unit_rotation.y, _mm256_castps256_ps128(m[i]));
    _mm_storeu_ps(&out[i + 4].unit_rotation.y, _mm256_extractf128_ps(m[i], 1));
  }
}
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

int chase_lanes_wide(const LevelChaseInput* in, LevelChaseResult* out, float t) { return chase_lanes<W>(in, out, t); }

}  // namespace ff

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif

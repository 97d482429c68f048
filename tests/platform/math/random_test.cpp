/*
 * Checks a seeded generator: equal seeds repeat their sequence, draws stay in half-open ranges,
 * and a wide integer span is drawn evenly. Fixed seeds keep the statistical bounds from passing on
 * one run and failing on the next. The range tests also look for draws near both ends, since a
 * stuck generator would stay in range too.
 */
#include "platform/math/random.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>

namespace ff {
namespace {

TEST(Random, SameSeedSameSequence) {
  Random a(42), b(42), c(43);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    uint64_t va = a.next_u64();
    EXPECT_EQ(va, b.next_u64());
    differs |= va != c.next_u64();
  }
  EXPECT_TRUE(differs);

  Random r(7);
  // The extra draw below moves the state on, so only a real restart by reseed can bring the first
  // value back.
  int32_t first = r.range_int(0, 1000000);
  r.range_int(0, 10);
  r.reseed(7);
  EXPECT_EQ(r.range_int(0, 1000000), first);

  Random zero(0);  // a zero seed must still produce a live sequence
  EXPECT_NE(zero.next_u64(), zero.next_u64());
}

TEST(Random, RangeIntStaysInTheHalfOpenRangeAndCoversIt) {
  Random r(1);
  std::array<int, 7> counts{};
  const int draws = 70000;
  for (int i = 0; i < draws; ++i) {
    int32_t v = r.range_int(-3, 4);
    ASSERT_GE(v, -3);
    ASSERT_LT(v, 4);
    ++counts[static_cast<size_t>(v + 3)];
  }
  for (int c : counts) EXPECT_NEAR(c, draws / 7, 500);  // ~5 standard deviations

  // An empty or reversed range gives back its first argument.
  EXPECT_EQ(r.range_int(5, 5), 5);
  EXPECT_EQ(r.range_int(5, 2), 5);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(r.range_int(0, 1), 0);
  // This span is 2^32 - 1, too wide for a signed 32-bit subtraction.
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
  bool saw_negative = false, saw_positive = false;
  for (int i = 0; i < 1000; ++i) {
    int32_t v = r.range_int(kMin, kMax);
    EXPECT_LT(v, kMax);
    saw_negative |= v < 0;
    saw_positive |= v > 0;
  }
  EXPECT_TRUE(saw_negative && saw_positive);
}

TEST(Random, RangeIntHasNoModuloBias) {
  // A span of 3 * 2^30: reducing 32 random bits with % would put half of all draws in the
  // lowest third. An unbiased draw puts a third there.
  Random r(99);
  constexpr int32_t lo = std::numeric_limits<int32_t>::min();
  constexpr int32_t hi = 1 << 30;
  constexpr int32_t first_third_end = lo + (1 << 30);
  const int draws = 30000;
  int low = 0;
  for (int i = 0; i < draws; ++i) low += r.range_int(lo, hi) < first_third_end;
  // One standard deviation is about 0.0027 here, so a biased share of 0.5 fails by far.
  EXPECT_NEAR(static_cast<double>(low) / draws, 1.0 / 3, 0.015);
}

TEST(Random, RangeFloatStaysInTheHalfOpenRange) {
  Random r(5);
  // Each starts at the opposite end, so the first draw replaces both.
  float lo_seen = 2, hi_seen = 1;
  for (int i = 0; i < 10000; ++i) {
    float v = r.range_float(1, 2);
    ASSERT_GE(v, 1);
    ASSERT_LT(v, 2);
    lo_seen = std::min(lo_seen, v);
    hi_seen = std::max(hi_seen, v);
  }
  EXPECT_LT(lo_seen, 1.01f);
  EXPECT_GT(hi_seen, 1.99f);
  EXPECT_EQ(r.range_float(3, 3), 3);
}

}  // namespace
}  // namespace ff

// The one seeded generator behind every random draw, so a seed makes a run repeatable.
#pragma once
#include <cstdint>

namespace ff {

class Random {
 public:
  explicit Random(uint64_t seed = 1) { reseed(seed); }
  void reseed(uint64_t seed);
  // Uniform integer in [lo, hi). Returns lo when hi <= lo (an empty range draws nothing else).
  int32_t range_int(int32_t lo, int32_t hi);
  // Uniform float in [lo, hi).
  float range_float(float lo, float hi);
  uint64_t next_u64();

 private:
  uint64_t state_[2] = {};
};

}  // namespace ff

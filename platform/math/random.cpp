#include "platform/math/random.h"

#include <cmath>

namespace ff {

namespace {

uint64_t splitmix64(uint64_t& s) {
  uint64_t z = (s += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

uint64_t rotl(uint64_t v, int k) { return (v << k) | (v >> (64 - k)); }

}  // namespace

void Random::reseed(uint64_t seed) {
  // splitmix64 spreads any seed (0 included) over the whole state.
  state_[0] = splitmix64(seed);
  state_[1] = splitmix64(seed);
  if (state_[0] == 0 && state_[1] == 0) state_[0] = 1;  // the all-zero state never leaves zero
}

// xoroshiro128+: small, fast and good in the high bits (the low bits are weaker, so draws
// below use the top of the word).
uint64_t Random::next_u64() {
  uint64_t s0 = state_[0];
  uint64_t s1 = state_[1];
  uint64_t result = s0 + s1;
  s1 ^= s0;
  state_[0] = rotl(s0, 24) ^ s1 ^ (s1 << 16);
  state_[1] = rotl(s1, 37);
  return result;
}

int32_t Random::range_int(int32_t lo, int32_t hi) {
  if (hi <= lo) return lo;
  auto span = static_cast<uint32_t>(static_cast<int64_t>(hi) - lo);
  // Multiply-and-shift maps 32 random bits onto the span; rejecting the few low products that
  // would make some results more likely removes the bias a plain modulo would have.
  uint64_t m = (next_u64() >> 32) * span;
  auto low = static_cast<uint32_t>(m);
  if (low < span) {
    uint32_t threshold = (0u - span) % span;
    while (low < threshold) {
      m = (next_u64() >> 32) * span;
      low = static_cast<uint32_t>(m);
    }
  }
  return static_cast<int32_t>(static_cast<int64_t>(lo) + static_cast<int64_t>(m >> 32));
}

float Random::range_float(float lo, float hi) {
  if (!(hi > lo)) return lo;
  float unit = static_cast<float>(next_u64() >> 40) * 0x1.0p-24f;  // [0, 1) in 24-bit steps
  float r = lo + (hi - lo) * unit;
  return r < hi ? r : std::nextafter(hi, lo);  // rounding may land on hi
}

}  // namespace ff

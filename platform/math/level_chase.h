// The chase of walkers that stand upright: each frame a walker turns toward its goal at its
// own height, by slerp toward look_rotation(aim) with fraction t, and steps toward the goal
// with move_towards. level_chase_one() is that math for one walker, with the level forms of
// level_turn.h; level_chase() does many walkers eight or sixteen at a time in vector registers
// and gives exactly level_chase_one()'s bits for each (lanes the vector form cannot follow,
// such as a walker that is not level or a turn long enough for the arc's sines, are redone one
// by one). Why: one walker's chase is a chain of about a dozen square roots and divisions, each
// waiting for the last; many chains side by side cost little more than one.
// Pitfall: `turns` is false when the walker stands exactly over its goal: the rotation is
// then the one it had, and a caller that only steps must not set it.
#pragma once
#include <cstddef>
#include <cstdint>
#include "platform/math/quat.h"
#include "platform/math/vec.h"

namespace ff {

struct LevelChaseInput {
  Vec3 position;   // world
  Quat rotation;   // world
  Vec3 goal;       // world
  float max_step;  // at most this far toward the goal (move_towards' max_delta)
};

struct LevelChaseResult {
  Vec3 position;  // move_towards(position, goal, max_step)
  Quat rotation;  // turned toward the goal when `turns`, else the one given
  // When `turns`: unit_rotation(rotation) (level_turn.h), what a transform keeps for it, for
  // Transform::set_placement_unit; else the rotation given.
  Quat unit_rotation;
  bool turns = false;
};

LevelChaseResult level_chase_one(const LevelChaseInput& in, float t);
// out[i] = level_chase_one(in[i], t) for i < n.
void level_chase(const LevelChaseInput* in, LevelChaseResult* out, std::size_t n, float t);

// Up to kMax walkers' inputs and results in columns, one array per number: the form the vector
// lanes load and store whole. A caller that reads its walkers straight into the columns and
// sets them from there (a crowd's chase pass) moves no records in and out of lanes.
struct LevelChaseColumns {
  static constexpr std::size_t kMax = 64;
  // LevelChaseInput's numbers
  alignas(32) float px[kMax], py[kMax], pz[kMax];
  alignas(32) float qx[kMax], qy[kMax], qz[kMax], qw[kMax];
  alignas(32) float gx[kMax], gy[kMax], gz[kMax];
  alignas(32) float max_step[kMax];
  // LevelChaseResult's numbers: position, rotation, and unit_rotation whole (the lanes write
  // it out as records: a transform takes it in one piece)
  alignas(32) float nx[kMax], ny[kMax], nz[kMax];
  alignas(32) float rx[kMax], ry[kMax], rz[kMax], rw[kMax];
  alignas(32) Quat unit[kMax];
  // Bit i for walker i: it `turns`; it turns and its rotation, position and unit rotation are
  // all finite numbers (what a transform's set takes without a check).
  uint64_t turns = 0;
  uint64_t settable = 0;

  void set_input(std::size_t i, const LevelChaseInput& in);
  LevelChaseInput input(std::size_t i) const;
  void set_result(std::size_t i, const LevelChaseResult& r);  // and its bits
  LevelChaseResult result(std::size_t i) const;
  Vec3 position(std::size_t i) const { return {nx[i], ny[i], nz[i]}; }
  const Quat& unit_rotation(std::size_t i) const { return unit[i]; }
};
// The results and bits of walkers [0, n) (n <= kMax) from their inputs: level_chase_one's.
// The input columns past n, up to the next multiple of the lanes' width (eight or sixteen), are
// overwritten.
void level_chase(LevelChaseColumns& c, std::size_t n, float t);

// The vector forms level_chase() may run: the narrow one (two 128-bit halves) wherever SSE2 is,
// the wide one (one 256-bit register) where the processor has AVX2, picked once at run time.
// Both give the one-by-one bits; the tests run each form the machine has.
enum class ChaseLanes { Narrow, Wide };
bool has_chase_lanes(ChaseLanes lanes);
void level_chase(const LevelChaseInput* in, LevelChaseResult* out, std::size_t n, float t, ChaseLanes lanes);
void level_chase(LevelChaseColumns& c, std::size_t n, float t, ChaseLanes lanes);

}  // namespace ff

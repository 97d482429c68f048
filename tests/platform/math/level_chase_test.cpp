// The chase in vector lanes must give each walker exactly what the one-by-one chase gives it, in
// every case the lanes can meet: level and tilted facings, long turns (the arc), standing over
// the goal, arriving, walkers of every count (partial groups), and numbers that are not finite.
#include "platform/math/level_chase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "platform/math/functions.h"
#include "platform/math/level_turn.h"

namespace ff {
namespace {

bool same(const LevelChaseResult& a, const LevelChaseResult& b) {
  return std::memcmp(&a.position, &b.position, sizeof(Vec3)) == 0 &&
         std::memcmp(&a.rotation, &b.rotation, sizeof(Quat)) == 0 &&
         std::memcmp(&a.unit_rotation, &b.unit_rotation, sizeof(Quat)) == 0 && a.turns == b.turns;
}

std::vector<LevelChaseInput> walkers(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> coord(-40.0f, 40.0f), angle(-180.0f, 180.0f), unit(0.0f, 1.0f);
  std::vector<LevelChaseInput> out;
  const Vec3 goal{coord(rng), 0, coord(rng)};
  for (int i = 0; i < n; ++i) {
    LevelChaseInput w;
    w.goal = goal;
    w.position = {coord(rng), unit(rng) < 0.2f ? 0.5f : 0.0f, coord(rng)};
    const float face = std::atan2(goal.x - w.position.x, goal.z - w.position.z) * kRadToDeg;
    const float u = unit(rng);
    // mostly nearly facing the goal (the short lerp), some far round (the arc), a few tilted
    w.rotation = Quat::angle_axis(u < 0.7f ? face + (unit(rng) - 0.5f) * 6 : angle(rng), Vec3::up());
    if (u > 0.95f) w.rotation = Quat::from_euler({10, angle(rng), 0});
    w.max_step = unit(rng) < 0.1f ? 100.0f : 0.05f;  // some arrive
    if (unit(rng) < 0.05f) w.position = {goal.x, 0.0f, goal.z};  // over the goal: no turn
    if (unit(rng) < 0.03f) w.position = {goal.x + 3e-6f, 1.0f, goal.z};  // within the threshold
    out.push_back(w);
  }
  return out;
}

TEST(LevelChase, ManyAtATimeGivesEachWalkerTheOneByOneBits) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  for (int n : {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 63, 64, 1000}) {
    std::vector<LevelChaseInput> in = walkers(n, 20u + static_cast<unsigned>(n));
    if (n >= 8) {
      in[1].position.x = inf;
      in[2].rotation.y = nan;
      in[3].goal.z = 1e38f;
      in[5].rotation = {0, 0, 0, 0};
      in[6].rotation = {-0.0f, 0.5f, 0.0f, -0.8660254f};
    }
    for (float t : {50.0f / 60.0f, 0.0f, 1.0f, 0.3f}) {
      std::vector<LevelChaseResult> out(in.size());
      level_chase(in.data(), out.data(), in.size(), t);
      for (size_t i = 0; i < in.size(); ++i)
        EXPECT_TRUE(same(out[i], level_chase_one(in[i], t))) << "walker " << i << " of " << n << ", t " << t;
      for (ChaseLanes lanes : {ChaseLanes::Narrow, ChaseLanes::Wide}) {  // each form this machine has
        if (!has_chase_lanes(lanes)) continue;
        level_chase(in.data(), out.data(), in.size(), t, lanes);
        for (size_t i = 0; i < in.size(); ++i)
          EXPECT_TRUE(same(out[i], level_chase_one(in[i], t)))
              << (lanes == ChaseLanes::Wide ? "wide" : "narrow") << " walker " << i << " of " << n << ", t " << t;
      }
    }
  }
}

// The columns' bits: `turns` as each walker's result has it, `settable` exactly where it turns
// and its rotation, position and unit rotation are all finite numbers, whether the lanes or the
// one-by-one redo worked the walker out; nothing past the walkers given.
TEST(LevelChase, ColumnsMarkTheWalkersThatTurnAndThoseWhoseNumbersAreAllFinite) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  for (int n : {1, 5, 8, 13, 64}) {
    std::vector<LevelChaseInput> in = walkers(n, 90u + static_cast<unsigned>(n));
    if (n >= 8) {
      in[0].goal.y = inf;       // steps to a number that is not finite, turns in the lanes
      in[2].max_step = nan;     // likewise
      in[3].position.x = inf;   // redone one by one
      in[4].rotation.w = nan;
      in[6].position = {3e38f, 0, 0};  // finite, its step is not
      in[6].goal = {-3e38f, 0, 1};
    }
    for (ChaseLanes lanes : {ChaseLanes::Narrow, ChaseLanes::Wide}) {
      if (!has_chase_lanes(lanes)) continue;
      SCOPED_TRACE(::testing::Message() << (lanes == ChaseLanes::Wide ? "wide" : "narrow") << ", " << n << " walkers");
      LevelChaseColumns c;
      c.turns = c.settable = ~uint64_t{0};  // stale bits from an earlier chunk
      for (int i = 0; i < n; ++i) c.set_input(static_cast<size_t>(i), in[static_cast<size_t>(i)]);
      level_chase(c, static_cast<size_t>(n), 0.8f, lanes);
      int turning_unset = 0;
      for (int i = 0; i < n; ++i) {
        const LevelChaseResult r = level_chase_one(in[static_cast<size_t>(i)], 0.8f);
        EXPECT_TRUE(same(c.result(static_cast<size_t>(i)), r)) << "walker " << i;
        const bool settable = r.turns && is_finite(r.rotation) && is_finite(r.position) && is_finite(r.unit_rotation);
        EXPECT_EQ(((c.settable >> i) & 1) != 0, settable) << "walker " << i;
        turning_unset += r.turns && !settable;
      }
      if (n < 64) {
        EXPECT_EQ(c.turns >> n, 0u) << "no bits past the walkers";
        EXPECT_EQ(c.settable >> n, 0u);
      }
      if (n >= 8) {
        EXPECT_GE(turning_unset, 3) << "the cases meant to turn to numbers that are not finite";
      }
    }
  }
}

// level_chase_one is the chase the enemies always ran, written with the general math.
TEST(LevelChase, OneByOneIsTheGeneralTurnAndStep) {
  for (const LevelChaseInput& w : walkers(2000, 7)) {
    const Vec3 aim = Vec3{w.goal.x, w.position.y, w.goal.z} - w.position;
    const bool turns = aim.length() > kNormalizeEpsilon;
    LevelChaseResult general;
    general.turns = turns;
    general.rotation = turns ? slerp(w.rotation, Quat::look_rotation(aim, Vec3::up()), 0.8f) : w.rotation;
    const Quat n = normalize(general.rotation);
    general.unit_rotation = !turns ? w.rotation : n == Quat{0, 0, 0, 0} ? Quat::identity() : n;
    general.position = move_towards(w.position, w.goal, w.max_step);
    EXPECT_TRUE(same(level_chase_one(w, 0.8f), general));
  }
}

}  // namespace
}  // namespace ff

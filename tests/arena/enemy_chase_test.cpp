// The engine's one chase pass must step exactly the enemies the frame walk would have called,
// with exactly the general math's results, while enemies come, go, stop and come back, and an
// enemy whose chase fails must fail as itself without holding the others back.
#include "arena/enemy_chase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "arena/enemy_health.h"
#include "arena/enemy_set.h"
#include "arena/top_down_player.h"
#include "platform/core/engine.h"
#include "platform/core/errors.h"
#include "platform/math/functions.h"

namespace game::test {
namespace {

constexpr float kDt = 1.0f / 60.0f;
const ff::Vec3 kSetAt{1.5f, 0.25f, -2.0f};

// What one enemy's holder should hold, stepped with the general math the chase always used.
struct Expected {
  ff::Vec3 local_position;
  ff::Quat local_rotation;
  bool steps = true;
  void step(ff::Vec3 goal, float speed) {
    const ff::Vec3 position = kSetAt + local_position;
    const ff::Vec3 aim = ff::Vec3{goal.x, position.y, goal.z} - position;
    if (!(aim.length() > ff::kNormalizeEpsilon)) {
      local_position = ff::move_towards(position, goal, speed * kDt) - kSetAt;
      return;
    }
    const ff::Quat facing =
        ff::slerp(local_rotation, ff::Quat::look_rotation(aim, ff::Vec3::up()), EnemyHealth::kTurnRate * kDt);
    local_rotation = ff::normalize(facing);
    local_position = ff::move_towards(position, goal, speed * kDt) - kSetAt;
  }
};

struct Crowd {
  ff::Engine engine{[] {
    ff::EngineConfig c;
    c.rethrow_errors = true;
    return c;
  }()};
  ff::SceneObject* avatar = nullptr;
  ff::SceneObject* set = nullptr;
  std::vector<ff::ObjectRef> holders;  // a removed holder reads as gone, not as freed memory
  std::vector<EnemyHealth*> enemies;
  std::vector<Expected> expected;
  int frame = 0;

  Crowd() {
    avatar = &engine.create_object("Avatar");
    avatar->add_component<TopDownPlayer>().set_enabled(false);  // found by the enemies, never run
    set = &engine.create_object("Set");
    set->transform().set_local_position(kSetAt);
    set->add_component<EnemySet>().set_enabled(false);
  }
  ff::Vec3 goal() const { return avatar->transform().position(); }
  // An enemy standing at `at` (in the set) facing `facing`, live from the next frame on.
  size_t add(ff::Vec3 at, ff::Quat facing = ff::Quat::identity()) {
    ff::SceneObject& holder = engine.create_object("Enemy", set);
    holder.transform().set_local_position(at);
    holder.transform().set_local_rotation(facing);
    ff::SceneObject& root = engine.create_object("Root", &holder);
    ff::SceneObject& hit = engine.create_object("Hit", &root);
    EnemyHealth& e = hit.add_component<EnemyHealth>();
    e.m_parent = holder;
    e.Speed = 2.5f;
    holders.emplace_back(holder);
    enemies.push_back(&e);
    expected.push_back({holder.transform().local_position(), holder.transform().local_rotation()});
    return holders.size() - 1;
  }
  // One frame with the avatar on its circle; every enemy that steps is checked against its
  // expectation.
  void step() {
    ++frame;
    const float a = 0.07f * static_cast<float>(frame);
    avatar->transform().set_position({12 * std::cos(a), 0, 12 * std::sin(a)});
    for (size_t i = 0; i < expected.size(); ++i)
      if (expected[i].steps) expected[i].step(goal(), enemies[i]->Speed);
    engine.step(kDt);
    for (size_t i = 0; i < expected.size(); ++i) {
      if (!holders[i]) continue;  // removed at the end of this frame
      SCOPED_TRACE(::testing::Message() << "enemy " << i << " at frame " << frame);
      EXPECT_EQ(holders[i]->transform().local_position(), expected[i].local_position);
      EXPECT_EQ(holders[i]->transform().local_rotation(), expected[i].local_rotation);
    }
  }
};

TEST(EnemyChasePass, StepsEveryLiveEnemyWithTheGeneralResultsWhileEnemiesComeGoStopAndComeBack) {
  Crowd c;
  for (int i = 0; i < 21; ++i) {  // more than two vector groups, and a part group
    const float a = 0.3f * static_cast<float>(i);
    c.add({8 * std::sin(a), 0, 8 * std::cos(a)}, ff::Quat::angle_axis(37.0f * static_cast<float>(i), ff::Vec3::up()));
  }
  c.expected[4].local_rotation = ff::Quat::from_euler({20, 10, 0});  // tilted: the general lane
  c.holders[4]->transform().set_local_rotation(c.expected[4].local_rotation);
  c.expected[4].local_rotation = c.holders[4]->transform().local_rotation();
  for (int f = 0; f < 5; ++f) c.step();
  EXPECT_EQ(EnemyChase::of(c.engine).size(), 21u);

  c.enemies[3]->set_enabled(false);  // stops where it is
  c.expected[3].steps = false;
  c.holders[5]->set_active(false);   // likewise, with its whole object
  c.expected[5].steps = false;
  c.holders[7]->destroy();           // still steps this frame, gone at its end
  const size_t late = c.add({-3, 0, 4});  // starts and steps in the next frame
  c.step();
  c.expected[7].steps = false;
  EXPECT_FALSE(c.holders[7]) << "the removed enemy is gone";
  EXPECT_EQ(EnemyChase::of(c.engine).size(), 19u);
  for (int f = 0; f < 4; ++f) c.step();
  EXPECT_NE(c.expected[late].local_position, (ff::Vec3{-3, 0, 4})) << "the late enemy walks";

  c.enemies[3]->set_enabled(true);  // back: steps from the next frame on
  c.expected[3].steps = true;
  c.holders[5]->set_active(true);
  c.expected[5].steps = true;
  for (int i = 0; i < 12; ++i) {  // enough leavers for the list to squeeze its holes out
    if (static_cast<size_t>(i) == 3 || i == 5 || i == 7) continue;
    c.enemies[static_cast<size_t>(i)]->set_enabled(false);
    c.expected[static_cast<size_t>(i)].steps = false;
  }
  for (int f = 0; f < 6; ++f) c.step();
  EXPECT_EQ(EnemyChase::of(c.engine).size(), 12u);
}

TEST(EnemyChasePass, AnEnemyWhoseChaseFailsFailsAsItselfAndTheOthersStillStep) {
  Crowd c;
  for (int i = 0; i < 10; ++i) c.add({static_cast<float>(i) - 5, 0, 6});
  c.step();
  c.enemies[2]->m_parent.reset();  // its chase now breaks a contract
  c.expected[2].steps = false;
  c.frame++;
  for (size_t i = 0; i < c.expected.size(); ++i)
    if (c.expected[i].steps) c.expected[i].step(c.goal(), c.enemies[i]->Speed);
  EXPECT_THROW(c.engine.step(kDt), ff::ContractError) << "reported from its own on_frame";
  for (size_t i = 0; i < c.expected.size(); ++i) {
    if (i == 2) continue;
    SCOPED_TRACE(::testing::Message() << "enemy " << i);
    EXPECT_EQ(c.holders[i]->transform().local_position(), c.expected[i].local_position);
    EXPECT_EQ(c.holders[i]->transform().local_rotation(), c.expected[i].local_rotation);
  }
}

}  // namespace
}  // namespace game::test

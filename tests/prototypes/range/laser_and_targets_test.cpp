// RaycastShootComplete fires once per "Fire1" press after its lockout, shows its line for
// 0.07 s, damages a ShootableBox and pushes a body; ShootableBox and Target run out of health;
// RayViewerComplete draws the aiming ray.
#include <gtest/gtest.h>
#include "platform/fx/debug_draw.h"
#include "platform/fx/scene_line.h"
#include "platform/physics/rigid_body.h"
#include "prototypes/range/raycast_shoot_complete.h"
#include "prototypes/range/shootable_box.h"
#include "prototypes/range/target.h"
#include "tests/prototypes/range/range_world.h"
#include "tests/support/log_capture.h"

namespace game::test {
namespace {

// Fires the range scene's laser through "Fire1" events, each of which also runs one frame, and
// reads the result from the box's health, the ends of the line or the body's position. Targets
// stand straight ahead of the camera, so no test has to aim. ShootableBox and Target are also
// damaged by direct calls, which tests their health limits apart from the gun. Where a test needs
// a gun that has not fired yet, it builds a second RangeWorld.
constexpr const char* kBox = R"({"name": "Box", "position": [0, 1, 10], "components": [{"type": "Collider"}, {"type": "ShootableBox"}]})";

class LaserTest : public ::testing::Test {
 protected:
  void load(std::string_view objects) { w.load(range_scene(objects)); }
  RaycastShootComplete& laser() { return w.get<RaycastShootComplete>("Main Camera/Laser"); }
  // The line sits on the same object as the gun. The lookup throws if load() has not run first.
  ff::SceneLine& line() { return w.get<ff::SceneLine>("Main Camera/Laser"); }
  RangeWorld w;
};

TEST_F(LaserTest, OneShotPerPressAfterAQuarterSecondLockout) {
  load(kBox);
  auto& box = w.get<ShootableBox>("Box");
  w.fire1(true);
  EXPECT_EQ(box.currentHealth, 2);
  // One second is far beyond the lockout, so only the held button can be what prevents another
  // shot.
  w.run_frames(60);  // held: no more shots
  EXPECT_EQ(box.currentHealth, 2);
  w.fire1(false);
  // A new press 0.1 s after the shot does nothing; one past 0.25 s fires.
  RangeWorld quick;
  quick.load(range_scene(kBox));
  auto& quick_box = quick.get<ShootableBox>("Box");
  quick.fire1(true);
  quick.fire1(false);
  quick.run_frames(4);  // 0.1 s after the shot
  quick.fire1(true);
  EXPECT_EQ(quick_box.currentHealth, 2);
  quick.fire1(false);
  // The refused press came 6 frames after the shot and the next comes 18 frames after it, at 0.3
  // s. That is only 0.2 s after the refused press, so a refused press must not restart the
  // lockout.
  quick.run_frames(10);  // past 0.25 s
  quick.fire1(true);
  EXPECT_EQ(quick_box.currentHealth, 1);
}

TEST_F(LaserTest, TheLineRunsFromTheMuzzleToTheHitOrTheFullRangeAndShowsBriefly) {
  load("");
  w.fire1(true);
  const ff::Vec3 muzzle = w.object("Main Camera/Laser/End").transform().position();
  EXPECT_EQ(line().start, muzzle);
  // The range is measured from the camera at (0, 1, 0), not from the muzzle, hence z = 50 exactly.
  EXPECT_EQ(line().end, (ff::Vec3{0, 1, 50})) << "a miss draws the full weaponRange along the forward axis";
  EXPECT_TRUE(line().shown());
  w.run_frames(3);  // 0.05 s
  EXPECT_TRUE(line().shown());
  w.run_frames(2);  // past 0.07 s
  EXPECT_FALSE(line().shown());

  RangeWorld hit;
  hit.load(range_scene(kBox));
  hit.fire1(true);
  const ff::Vec3 end = hit.get<ff::SceneLine>("Main Camera/Laser").end;
  EXPECT_NEAR(end.z, 9.5f, 1e-4) << "the box's near face";
}

TEST_F(LaserTest, ABoxWithoutABodyIsOnlyDamagedAndABodyWithoutABoxIsOnlyPushed) {
  load(R"({"name": "Crate", "position": [0, 1, 10], "components": [{"type": "Collider"}, {"type": "ShootableBox"}]},
          {"name": "Ball", "position": [3, 1, 10], "components": [{"type": "Collider"}, {"type": "RigidBody", "use_gravity": false}]})");
  w.fire1(true);
  EXPECT_EQ(w.get<ShootableBox>("Crate").currentHealth, 2);
  EXPECT_EQ(w.object("Crate").transform().position(), (ff::Vec3{0, 1, 10}));

  RangeWorld pushed;
  // Without gravity the ball stays on the ray until the shot, and only the push can move it.
  pushed.load(range_scene(R"({"name": "Ball", "position": [0, 1, 10], "components": [{"type": "Collider"}, {"type": "RigidBody", "use_gravity": false}]})"));
  pushed.fire1(true);
  pushed.run_frames(10);
  EXPECT_GT(pushed.object("Ball").transform().position().z, 10.01f) << "pushed away from the gun";
}

TEST(ShootableBox, TheThirdHitOfOneSwitchesItOffAndNegativeDamageHeals) {
  struct Row {
    std::vector<int32_t> hits;
    int32_t health;
    bool active;
  };
  // A box starts with 3 health, and it switches off at 0 or below without clamping: 3 - 5 leaves
  // -2. Negative damage may exceed the starting health: 3 + 2 - 3 leaves 2.
  const Row rows[] = {
      {{1, 1}, 1, true},
      {{1, 1, 1}, 0, false},
      {{5}, -2, false},
      {{-2, 1, 1, 1}, 2, true},
  };
  for (const Row& row : rows) {
    RangeWorld w;
    w.load(range_scene(kBox));
    auto& box = w.get<ShootableBox>("Box");
    for (int32_t h : row.hits) box.Damage(h);
    EXPECT_EQ(box.currentHealth, row.health);
    EXPECT_EQ(w.object("Box").active_self(), row.active);
  }
}

TEST(Target, DiesAtFiftyAndDiesAgainOnFurtherDamageBeforeItIsGone) {
  RangeWorld w;
  w.load(range_scene(R"({"name": "Stand", "children": [{"name": "Plate", "components": [{"type": "Target", "m_parent": "Stand"}]}]})"));
  auto& target = w.get<Target>("Stand/Plate");
  ff::test::LogCapture log;
  // Leaves 0.5 of the 50 health, so the next call lands exactly on 0, which already counts as
  // dead.
  target.TakeDamage(49.5f);
  EXPECT_FALSE(log.has(ff::LogLevel::Info, "Die"));
  target.TakeDamage(0.5f);
  target.TakeDamage(10);
  int dies = 0;
  for (const auto& l : log.lines()) dies += l.text == "Die";
  EXPECT_EQ(dies, 2);
  EXPECT_NE(w.engine.find("Stand"), nullptr) << "gone only at the end of the frame";
  w.run_frames(1);
  // The object removed is m_parent, so the whole stand goes and not just the plate; `target` must
  // not be used after this frame.
  EXPECT_EQ(w.engine.find("Stand"), nullptr);
}

TEST(RayViewerComplete, DrawsTheCamerasAimingRayForOneFrame) {
  RangeWorld w;
  w.load(range_scene(""));
  const auto lines = w.engine.service<ff::DebugDraw>().lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].from, (ff::Vec3{0, 1, 0}));
  EXPECT_EQ(lines[0].to, (ff::Vec3{0, 1, 50}));
  EXPECT_EQ(lines[0].color, (ff::Color{0, 1, 0, 1}));
  w.run_frames(3);
  EXPECT_EQ(w.engine.service<ff::DebugDraw>().lines().size(), 1u) << "one line a frame, none piling up";
}

}  // namespace
}  // namespace game::test

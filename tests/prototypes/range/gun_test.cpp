// Gun: fires while the pointer is held, at most fireRate shots per second, from the camera
// along its forward axis; each shot logs "Mouse0", a hit logs the object's name, damages an
// arena enemy and leaves an impact effect.
#include <gtest/gtest.h>
#include <vector>
#include "arena/enemy_health.h"
#include "platform/fx/particle_system.h"
#include "prototypes/range/gun.h"
#include "tests/prototypes/range/range_world.h"
#include "tests/support/log_capture.h"

namespace game::test {
namespace {

constexpr const char* kWall = R"({"name": "Wall", "position": [0, 1, 20], "components": [{"type": "Collider", "size": [10, 10, 1]}]})";
constexpr const char* kEnemy = R"({"place": "Enemy", "position": [0, 0, 10]})";

int count(const ff::test::LogCapture& log, std::string_view text) {
  int n = 0;
  for (const auto& l : log.lines()) n += l.text == text;
  return n;
}

// Impact puffs: every particle system but the muzzle flash.
size_t impacts(RangeWorld& w) { return w.engine.find_components<ff::ParticleSystem>().size() - 1; }

TEST(Gun, HeldFiresAtMostFireRateShotsASecondAndFiresWhenTheTimeEqualsTheNextShot) {
  struct Row {
    const char* what;
    float fire_rate, dt;
    int frames;        // held this long, the press frame included
    int min_shots, max_shots;
  };
  // 1/64 s frames and 16 shots a second are exact in binary: every fourth frame the game time
  // equals nextTimeToFire, and that frame fires.
  const Row rows[] = {
      {"16 a second, 1/64 s frames", 16, 1.0f / 64, 64, 16, 16},
      {"the default 15 a second, 1/60 s frames", 15, 1.0f / 60, 60, 12, 15},
      {"long frames: one shot a frame at most", 15, 0.25f, 4, 4, 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    RangeWorld w;
    w.load(range_scene(kWall, R"(, "fireRate": )" + std::to_string(row.fire_rate)), row.dt);
    ff::test::LogCapture log;
    w.press(row.dt);
    w.run_frames(row.frames - 1, row.dt);
    const int shots = count(log, "Mouse0");
    EXPECT_GE(shots, row.min_shots);
    EXPECT_LE(shots, row.max_shots);
    EXPECT_EQ(count(log, "Wall"), shots) << "every shot hits the wall and logs its name";
    EXPECT_EQ(impacts(w), static_cast<size_t>(shots));
    w.release(row.dt);
    log.clear();
    w.run_frames(20, row.dt);
    EXPECT_EQ(count(log, "Mouse0"), 0) << "the release stops the firing";
  }
}

TEST(Gun, PressAndReleaseInOneFrameKeepFiringUntilTheNextRelease) {
  RangeWorld w;
  w.load(range_scene(kWall));
  ff::test::LogCapture log;
  w.input().push(ff::InputEvent::mouse_button(0, true));
  w.input().push(ff::InputEvent::mouse_button(0, false));
  w.run_frames(60);
  EXPECT_TRUE(w.get<Gun>("Main Camera/Gun").m_bMouseTracking);
  EXPECT_GE(count(log, "Mouse0"), 12);
  w.press();  // no press while firing
  w.release();
  EXPECT_FALSE(w.get<Gun>("Main Camera/Gun").m_bMouseTracking);
}

TEST(Gun, APressSoonAfterTheLastShotWaitsForTheRate) {
  RangeWorld w;
  w.load(range_scene(kWall, R"(, "fireRate": 16)"), 1.0f / 64);
  ff::test::LogCapture log;
  w.press(1.0f / 64);    // shot at once
  w.release(1.0f / 64);
  w.press(1.0f / 64);    // 2/64 s after the shot: not yet
  EXPECT_EQ(count(log, "Mouse0"), 1);
  w.run_frames(1, 1.0f / 64);
  EXPECT_EQ(count(log, "Mouse0"), 1);
  w.run_frames(1, 1.0f / 64);  // 4/64 s = 1/16 s after the shot
  EXPECT_EQ(count(log, "Mouse0"), 2);
}

TEST(Gun, FireRateZeroFiresOnceAndNeverAgain) {
  RangeWorld w;
  w.load(range_scene(kWall, R"(, "fireRate": 0)"));
  ff::test::LogCapture log;
  w.press();
  w.run_frames(120);
  w.release();
  w.press();
  w.run_frames(10);
  EXPECT_EQ(count(log, "Mouse0"), 1);
}

TEST(Gun, AHitDamagesOnlyAnArenaEnemyAndAMissLeavesNothing) {
  {
    RangeWorld w;
    w.load(range_scene(kEnemy, R"(, "damage": 0.3)"));
    auto& enemy = w.get<EnemyHealth>("Enemy/Body");
    ASSERT_FLOAT_EQ(enemy.Fill, 1);
    ff::test::LogCapture log;
    w.press();
    EXPECT_FLOAT_EQ(enemy.Fill, 0.7f);
    EXPECT_EQ(count(log, "Body"), 1) << "the hit collider's object";
    EXPECT_EQ(impacts(w), 1u);
  }
  {
    RangeWorld w;
    w.load(range_scene(kWall));
    ff::test::LogCapture log;
    w.press();
    EXPECT_EQ(count(log, "Wall"), 1);
    EXPECT_EQ(impacts(w), 1u) << "an object without EnemyHealth still gets its impact";
  }
  {
    RangeWorld w;
    w.load(range_scene(R"({"name": "Far", "position": [0, 1, 150], "components": [{"type": "Collider"}]})"));
    ff::test::LogCapture log;
    w.press();
    EXPECT_EQ(count(log, "Mouse0"), 1) << "a shot that misses is still a shot";
    EXPECT_EQ(count(log, "Far"), 0) << "beyond the range of 100";
    EXPECT_EQ(impacts(w), 0u);
  }
}

// On phones the firing starts with touch 0 and, as on the mouse path, stops when that touch
// ends or is cancelled.
TEST(Gun, OnPhonesTouchZeroStartsTheFiringAndItsEndStopsIt) {
  for (ff::TouchPhase end : {ff::TouchPhase::Ended, ff::TouchPhase::Canceled}) {
    SCOPED_TRACE(ff::touch_phase_name(end));
    RangeWorld w;
    w.input().set_platform(ff::Platform::IOS);
    w.load(range_scene(kWall));
    auto& gun = w.get<Gun>("Main Camera/Gun");
    ff::test::LogCapture log;
    w.press();  // the mouse means nothing on a phone
    EXPECT_FALSE(gun.m_bMouseTracking);
    w.input().push(ff::InputEvent::touch(0, ff::TouchPhase::Began, {400, 300}));
    w.run_frames(30);
    EXPECT_TRUE(gun.m_bMouseTracking);
    EXPECT_GE(count(log, "Mouse0"), 6);
    w.input().push(ff::InputEvent::touch(0, end, {400, 300}));
    w.run_frames(1);
    EXPECT_FALSE(gun.m_bMouseTracking);
    log.clear();
    w.run_frames(30);
    EXPECT_EQ(count(log, "Mouse0"), 0);
  }
}

}  // namespace
}  // namespace game::test

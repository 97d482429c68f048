/*
 * Checks which gun the rack arms, how it passes commands on, and how the guns then fire. On its
 * first frame ShootCtrl takes a gun number from the store or from the designer, switches that gun
 * and its entries in three UI lists on and the others off, and from then on forwards start, stop
 * and clear to it. The store and the lists must therefore be set up before that frame. A spawn gun
 * clones bullets with a wait between shots, while a loop gun opens and closes a particle stream.
 * Shots are timed in engine time by stepping frames and watching shots_fired().
 */
#include "arena/shoot_ctrl.h"
#include <gtest/gtest.h>
#include <optional>
#include <vector>
#include "arena/gun_object.h"
#include "forge/game_controller.h"
#include "tests/arena/combat_fixture.h"

namespace game::test {
namespace {

// Where a row has both a stored and a designer's number they differ, so the armed gun shows which
// source won. With a core, a missing GunNum quietly means gun 0, even when the designer chose 6. A
// number outside 0 to 7 also ends at gun 0, but with an error, and not at the designer's 2.
TEST(RackChoice, PicksTheForgedGunWithAGameCoreAndTheDesignersWithout) {
  struct Case {
    const char* what;
    bool core;
    std::optional<int32_t> stored;  // "GunNum", when stored
    int32_t designer;
    int32_t armed;
    bool error;
    bool short_third_list;  // GunsUI3 lacks the last gun's entry
  } cases[] = {
      {"core, GunNum 3", true, 3, 6, 3, false, false},
      {"core, GunNum 7", true, 7, 0, 7, false, false},
      {"core, no GunNum", true, std::nullopt, 6, 0, false, false},
      {"no core: the designer's gun, the store is not consulted", false, 5, 2, 2, false, false},
      {"core, GunNum 8: outside the rack", true, 8, 2, 0, true, false},
      {"core, GunNum -1", true, -1, 2, 0, true, false},
      {"no core, designer 9", false, std::nullopt, 9, 0, true, false},
      {"core, GunNum 7 with no third entry for it", true, 7, 0, 0, true, true},
      {"core, GunNum 6 with the third list one short", true, 6, 0, 6, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CombatWorld w;
    ff::test::LogCapture log(ff::LogLevel::Error);
    // Seeded even when there is no core: the row with 5 stored and designer 2 must arm 2, which a
    // rack that read the store anyway would not.
    if (c.stored) w.seed_store({{std::string(kGunNumKey), *c.stored}});
    if (c.core) w.boot();
    ShootCtrl& rack = w.rack(w.eight_guns(), c.designer);
    // Eight guns with seven third entries: gun 7 exists but has no entry, so it cannot be armed,
    // while gun 6 still has one. The list is cut before the frame in which the rack chooses.
    if (c.short_third_list) rack.GunsUI3.pop_back();
    w.frame();
    EXPECT_EQ(rack.current_gun(), c.armed);
    ASSERT_NE(rack.gun_in_use(), nullptr);
    EXPECT_EQ(rack.gun_in_use(), rack.Guns[static_cast<size_t>(c.armed)].get());
    // Goes through the whole rack, because the guns not chosen must be switched off as well.
    for (size_t i = 0; i < rack.Guns.size(); ++i) {
      const bool chosen = i == static_cast<size_t>(c.armed);
      EXPECT_EQ(rack.Guns[i]->object().active_self(), chosen) << "gun " << i;
      EXPECT_EQ(rack.GunsUI[i]->active_self(), chosen) << "entry " << i;
      EXPECT_EQ(rack.GunsUI2[i]->active_self(), chosen) << "entry " << i;
      if (i < rack.GunsUI3.size()) {
        EXPECT_EQ(rack.GunsUI3[i]->active_self(), chosen) << "entry " << i;
      }
    }
    EXPECT_EQ(log.has(ff::LogLevel::Error, "gun 0 is armed instead"), c.error) << log.all_text();
    if (c.error) {
      EXPECT_EQ(log.lines().front().tag, "arena");
    }
  }
}

TEST(RackChoice, AnEmptyRackArmsNothingAndForwardsNothing) {
  CombatWorld w;
  ff::test::LogCapture log(ff::LogLevel::Error);
  ShootCtrl& rack = w.rack({});
  w.frame();
  EXPECT_EQ(rack.gun_in_use(), nullptr);
  EXPECT_TRUE(log.has(ff::LogLevel::Error, "no gun is armed")) << log.all_text();
  // There is no gun to reach, so the check is that these calls return without throwing.
  rack.StartShooting();
  rack.StopShooting();
  rack.Clear();
}

TEST(RackForwarding, StartStopAndClearReachTheGunInUseOnly) {
  CombatWorld w;
  GunObject& other = w.spawn_gun(0.5f, "Other");
  GunObject& chosen = w.spawn_gun(0.5f, "Chosen");
  ShootCtrl& rack = w.rack({&other, &chosen}, 1);
  w.frame();
  rack.StartShooting();
  EXPECT_TRUE(chosen.firing());
  EXPECT_FALSE(other.firing());
  rack.Clear();
  EXPECT_FALSE(chosen.firing()) << "Clear is StopShooting";
  rack.StartShooting();
  rack.StopShooting();
  EXPECT_FALSE(chosen.firing());
  // No frame passes in this test, so both shots are the immediate ones of the two starts.
  EXPECT_EQ(chosen.shots_fired(), 2u);
  EXPECT_EQ(other.shots_fired(), 0u);
}

// A Spawn gun alone in the scene, active.
struct SpawnRange {
  CombatWorld w;
  GunObject* gun = &w.spawn_gun(0.5f);
  SpawnRange() {
    // No rack is there to switch the gun on, so the range does it.
    gun->object().set_active(true);
    w.frame();
  }
  // Game times at which shots were fired while running `seconds`.
  std::vector<double> shots_over(double seconds) {
    std::vector<double> at;
    const double until = w.engine().time() + seconds;
    // Counting begins at the present total, so a shot fired inside an earlier StartShooting() is
    // not among the times returned.
    uint32_t seen = gun->shots_fired();
    // The small slack keeps rounding in the summed frame times from adding one more frame at the
    // end.
    while (w.engine().time() < until - 1e-9) {
      w.frame();
      // The time is read after the frame, so a shot can be recorded up to one frame late. Several
      // shots in one frame would each get an entry.
      for (; seen < gun->shots_fired(); ++seen) at.push_back(w.engine().time());
    }
    return at;
  }
};

TEST(SpawnGun, StartedAtZeroAndStoppedAt1_2FiresThreeShotsAtZeroHalfAndOne) {
  SpawnRange r;
  const double t0 = r.w.engine().time();
  r.gun->StartShooting();
  EXPECT_EQ(r.gun->shots_fired(), 1u) << "the first shot is fired inside the call";
  EXPECT_EQ(r.w.count("Bullet"), 1u);
  std::vector<double> later = r.shots_over(1.2);
  r.gun->StopShooting();
  ASSERT_EQ(later.size(), 2u);
  // The wait can only end on a frame, so a shot may come up to one frame after its due time.
  EXPECT_NEAR(later[0] - t0, 0.5, CombatWorld::kFrame + 1e-6);
  EXPECT_NEAR(later[1] - t0, 1.0, CombatWorld::kFrame + 1e-6);
  // Left running, the gun would have fired at 1.5, 2.0, 2.5 and 3.0 within these two seconds.
  EXPECT_TRUE(r.shots_over(2.0).empty()) << "nothing after the stop";
  EXPECT_EQ(r.w.count("Bullet"), 3u);
  EXPECT_FALSE(r.gun->firing());
}

TEST(SpawnGun, EachShotPlaysTheMuzzleAndClonesTheBulletAtTheSpawnPointWithNoParent) {
  SpawnRange r;
  // Moved away from the origin, so a clone left at a default position would show.
  r.gun->object().transform().set_position({3, 0, -2});
  r.gun->StartShooting();
  ff::SceneObject* bullet = r.w.first("Bullet");
  ASSERT_NE(bullet, nullptr);
  EXPECT_EQ(bullet->parent(), nullptr);
  const ff::Transform& point = r.gun->BulletSpawnPoint->transform();
  EXPECT_EQ(bullet->transform().position(), point.position());
  EXPECT_EQ(bullet->transform().rotation(), point.rotation());
  EXPECT_TRUE(r.gun->Muzzle->is_emitting());
}

TEST(SpawnGun, StartedTwiceRunsOneSequenceAndEachStartShootsAtOnce) {
  SpawnRange r;
  // The engine may already run other sequences, so only the difference counts.
  const size_t before = r.w.engine().sequence_count();
  r.gun->StartShooting();
  // Shorter than the half second wait, so the second shot can only come from the second start.
  r.w.frames(6);
  r.gun->StartShooting();
  EXPECT_EQ(r.gun->shots_fired(), 2u);
  EXPECT_EQ(r.w.engine().sequence_count(), before + 1);
  // Just over one delay: if the first sequence were still running beside the second, both would
  // fire in this time and give two shots.
  const std::vector<double> later = r.shots_over(0.55);
  EXPECT_EQ(later.size(), 1u) << "one sequence: one shot per half second";
}

TEST(SpawnGun, AStopDuringTheWaitPreventsTheNextShotAndStoppingAgainDoesNothing) {
  SpawnRange r;
  r.gun->StopShooting();  // never fired: nothing happens
  EXPECT_EQ(r.gun->shots_fired(), 0u);
  r.gun->StartShooting();
  r.w.frames(10);
  r.gun->StopShooting();
  r.gun->StopShooting();
  // The wait that was under way would have ended within this second, so an empty list shows that
  // it was cancelled.
  EXPECT_TRUE(r.shots_over(1.0).empty());
  r.gun->StartShooting();  // a new start shoots at once again
  EXPECT_EQ(r.gun->shots_fired(), 2u);
}

TEST(SpawnGun, TheDelayIsReadAfterEachShot) {
  SpawnRange r;
  r.gun->StartShooting();  // waits 0.5
  // The wait already begun keeps its 0.5; the new delay first applies after the shot at 0.5.
  r.gun->ShotDelay = 0.25f;
  const std::vector<double> later = r.shots_over(1.0);
  ASSERT_EQ(later.size(), 3u);  // at 0.5, 0.75, 1.0
  EXPECT_NEAR(later[1] - later[0], 0.25, CombatWorld::kFrame + 1e-6);
}

TEST(LoopGun, StartPlaysAStoppedStreamOnlyAndStopStopsOnlyAnEmittingOne) {
  CombatWorld w;
  GunObject& gun = w.loop_gun();
  gun.object().set_active(true);
  ff::ParticleSystem& stream = *gun.Loop;
  stream.emission_rate = 0;
  stream.burst = 4;  // each play adds a burst: a restart would show
  // Longer than the few frames of this test, so no particle expires and the counts change through
  // plays alone.
  stream.lifetime = 1;
  w.frame();

  gun.StopShooting();  // idle: nothing
  EXPECT_FALSE(stream.is_emitting());
  gun.StartShooting();
  w.frame();
  EXPECT_TRUE(stream.is_emitting());
  EXPECT_EQ(stream.particle_count(), 4u);
  gun.StartShooting();  // while emitting: not restarted
  w.frame();
  EXPECT_EQ(stream.particle_count(), 4u);

  gun.StopShooting();
  w.frame();
  EXPECT_FALSE(stream.is_emitting());
  EXPECT_EQ(stream.particle_count(), 4u) << "particles in flight live on";
  // The gun must ask whether the stream emits, not whether particles are alive: the 4 in flight
  // would otherwise keep it shut. The second burst makes 4 + 4 = 8.
  gun.StartShooting();  // with particles still in flight, the stream opens again
  w.frame();
  EXPECT_TRUE(stream.is_emitting());
  EXPECT_EQ(stream.particle_count(), 8u);
}

TEST(GunKinds, ASpawnGunNeverTouchesItsLoopAndALoopGunNeverItsMuzzleOrBullet) {
  CombatWorld w;
  GunObject& spawn = w.spawn_gun();
  GunObject& loop = w.loop_gun();
  // Each gun is given the other kind's parts, so using the wrong one would act on a real object
  // and be seen.
  spawn.Loop = *loop.Loop;
  loop.Muzzle = *spawn.Muzzle;
  loop.Bullet = spawn.Bullet;
  loop.BulletSpawnPoint = spawn.BulletSpawnPoint;
  spawn.object().set_active(true);
  loop.object().set_active(true);
  w.frame();

  loop.StartShooting();
  EXPECT_FALSE(spawn.Muzzle->is_emitting());
  EXPECT_EQ(w.count("Bullet"), 0u);
  // Stopped before the spawn gun fires, so if the shared stream emitted below, the spawn gun would
  // have started it.
  loop.StopShooting();
  spawn.StartShooting();
  EXPECT_FALSE(loop.Loop->is_emitting());
  spawn.StopShooting();
  EXPECT_EQ(spawn.shots_fired(), 1u);
  // Opening the stream does not count as a shot; shots_fired() stays 0 for a loop gun.
  EXPECT_EQ(loop.shots_fired(), 0u);
}

}  // namespace
}  // namespace game::test

/*
 * Drives the top-down avatar through a small world built in code and checks how it moves, turns,
 * aims, takes damage, freezes, retries and passes its load checks. Most tests build an Arena,
 * whose constructor runs one frame to start the components; they then push stick input or call the
 * player directly, run frames, and read back transforms, animator flags, the target list and the
 * gun. Stick input takes effect in a later frame, while direct calls such as RemoveEnemy can be
 * checked at once.
 */
#include "arena/top_down_player.h"
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <string>
#include "platform/math/functions.h"
#include "tests/arena/combat_fixture.h"
#include "tests/support/type_checks.h"

namespace game::test {
namespace {

using ff::test::reports;
using ff::test::type_check;

// Yaw is periodic, so -90 and 270 are the same facing. Compare it with a heading through
// ff::delta_angle, not by plain subtraction.
float body_yaw(const Avatar& a) { return a.body->transform().euler().y; }
ff::Vec3 where(const Avatar& a) { return a.root->transform().position(); }
// The heading from the avatar to `o`, degrees.
float yaw_to(const Avatar& a, const ff::SceneObject& o) {
  const ff::Vec3 d = o.transform().position() - where(a);
  // x comes first so that 0 degrees is +z and angles grow towards +x: an object at (10, 0, 0) seen
  // from the origin gives atan2(10, 0), which is 90.
  return std::atan2(d.x, d.z) * ff::kRadToDeg;
}

// A world with one Spawn gun in the rack and the avatar at the origin, started.
struct Arena {
  // Declaration order matters: the rack is built over the gun, and both live in the world, which
  // is destroyed last.
  CombatWorld w;
  GunObject* gun = &w.spawn_gun(10.0f);  // one shot per start in these tests
  ShootCtrl* rack = &w.rack({gun});
  Avatar a = w.avatar();
  Arena() { w.frame(); }
};

TEST(AvatarMovement, StickDirectionsGiveWorldHeadingsAt20UnitsPerSecondWhateverTheDeflection) {
  struct Case {
    ff::Vec2 stick;
    float heading;  // degrees
  } directions[] = {{{0, 1}, 0}, {{1, 0}, 90}, {{0, -1}, 180}, {{-1, 0}, -90}, {{1, 1}, 45}, {{-0.6f, -0.8f}, -143.13f}};
  const float deflections[] = {0.25f, 1.0f, 3.0f};  // a light push, full, and far beyond the rim
  for (const Case& c : directions)
    for (float deflection : deflections) {
      Arena s;
      // Normalising first makes the deflection the stick's length: (1, 1) at 0.25 becomes about
      // (0.18, 0.18), still outside the 0.1 dead zone.
      s.w.hold_stick(ff::normalize(c.stick) * deflection);
      // Read after hold_stick, whose grab frame has no deflection yet, so the 30 frames below hold
      // the whole movement.
      const ff::Vec3 from = where(s.a);
      s.w.frames(30);  // 30 steps of 1/60 s
      const ff::Vec3 moved = where(s.a) - from;
      const float h = c.heading * ff::kDegToRad;
      SCOPED_TRACE(testing::Message() << "heading " << c.heading << ", deflection " << deflection);
      // 20 units per second for 0.5 s is 10 units along the heading; at 45 degrees that is about
      // 7.07 on each axis.
      EXPECT_NEAR(moved.x, 10 * std::sin(h), 1e-3f);
      EXPECT_NEAR(moved.z, 10 * std::cos(h), 1e-3f);
      EXPECT_EQ(moved.y, 0.0f);
      EXPECT_TRUE(s.a.animator->get_bool("Run"));
      EXPECT_NEAR(ff::delta_angle(body_yaw(s.a), c.heading), 0, 0.5f) << "the body settles on the heading";
      const ff::Vec3 local = s.a.body->transform().local_position();
      // The root carries the movement and Body only turns, so its offset from the root must stay
      // exactly zero.
      EXPECT_EQ(local.x, 0.0f);
      EXPECT_EQ(local.z, 0.0f);
    }
}

TEST(AvatarMovement, ReleasedOrDeadZoneStickMovesAndTurnsNothingAndClearsRun) {
  for (float deflection : {0.0f, 0.05f, 0.1f}) {  // released, inside and on the dead zone's rim
    Arena s;
    s.w.hold_stick({1, 0});
    s.w.frames(10);
    s.w.hold_stick({deflection, 0});
    // The new stick position is read in this frame, so the reference values are taken after it.
    // From then on equality is exact: no coasting, no rest of a damped turn.
    s.w.frame();
    const ff::Vec3 at = where(s.a);
    const float yaw = body_yaw(s.a);
    s.w.frames(20);
    EXPECT_EQ(where(s.a), at) << deflection;
    EXPECT_EQ(body_yaw(s.a), yaw) << deflection;
    EXPECT_FALSE(s.a.animator->get_bool("Run")) << deflection;
  }
}

TEST(AvatarMovement, TheDampedTurnTakesTheShorterArcAndSettles) {
  struct Case {
    float start;
    ff::Vec2 stick;
    float heading;
    float sign;  // +1: yaw grows on the way, -1: it shrinks
  } cases[] = {
      {350, {1, 0}, 90, +1},    // across 0, not back through 180
      {100, {-1, 0}, 270, +1},  // 170 degrees up
      {80, {-1, 0}, 270, -1},   // 170 degrees down, across 0
      {200, {0, 1}, 0, +1},     // 160 up to 360
  };
  for (const Case& c : cases) {
    Arena s;
    s.a.body->transform().set_euler({0, c.start, 0});
    s.w.hold_stick(c.stick);
    float previous = c.start;
    for (int i = 0; i < 90; ++i) {
      s.w.frame();
      // The difference is signed and taken across the wrap: a step from 355 to 5 counts as +10,
      // not -350. Times the sign it must not go negative, so a turn the long way round fails, and
      // so does an overshoot that swings back.
      const float step = ff::delta_angle(previous, body_yaw(s.a));
      EXPECT_GE(step * c.sign, -1e-3f) << "from " << c.start << ", frame " << i;
      previous = body_yaw(s.a);
    }
    EXPECT_NEAR(ff::delta_angle(body_yaw(s.a), c.heading), 0, 0.05f) << "from " << c.start;
    EXPECT_NEAR(s.a.player->turn_velocity(), 0, 1.0f) << "from " << c.start;
  }
}

TEST(AvatarTargets, AimsAtTheFirstArrivalUntilItIsRemovedAndFiresFromFirstArrivalToLastRemoval) {
  Arena s;
  // Both stand 10 units away, beyond the trigger radius of 6, so the direct on_trigger_begin calls
  // decide the order of arrival.
  ff::SceneObject& a = s.w.enemy_target("A", {10, 0, 0});
  ff::SceneObject& b = s.w.enemy_target("B", {0, 0, -10});
  s.a.player->on_trigger_begin(*a.get_component<ff::Collider>());
  EXPECT_TRUE(s.gun->firing());
  EXPECT_TRUE(s.a.animator->get_bool("Shoot"));
  s.a.player->on_trigger_begin(*b.get_component<ff::Collider>());
  s.a.player->on_trigger_begin(*a.get_component<ff::Collider>());  // again: nothing new
  ASSERT_EQ(s.a.player->Target.size(), 2u);
  // The hit object carries the tag and the collider, but the list holds its parent; RemoveEnemy
  // below is given the parent too.
  EXPECT_EQ(s.a.player->Target[0], ff::ObjectRef(a.parent()));
  EXPECT_EQ(s.gun->shots_fired(), 1u) << "the gun is started once";

  s.w.frames(2);
  // Aiming is not damped like steering: two frames already bring the 90 degree turn within a
  // thousandth of a degree.
  EXPECT_NEAR(ff::delta_angle(body_yaw(s.a), 90), 0, 1e-3f) << "aimed at A, on +x";
  s.w.hold_stick({0, 1});  // steering moves the avatar but does not take the aim off A
  s.w.frames(10);
  // Ten frames cover about 3.33 units. Meanwhile the yaw to A grows from 90 to about 108, and the
  // body has to keep up.
  EXPECT_GT(where(s.a).z, 3);
  EXPECT_NEAR(ff::delta_angle(body_yaw(s.a), yaw_to(s.a, *a.parent())), 0, 1e-2f);
  a.parent()->transform().set_position({-10, 0, 20});  // wherever A goes, it stays the aim
  s.w.frames(2);
  EXPECT_NEAR(ff::delta_angle(body_yaw(s.a), yaw_to(s.a, *a.parent())), 0, 1e-2f);

  // B becomes the first entry, so the aim changes, yet the gun keeps running; the shot count of 1
  // at the end shows there was no restart.
  s.a.player->RemoveEnemy(ff::ObjectRef(a.parent()));
  s.w.frames(2);
  EXPECT_TRUE(s.gun->firing());
  EXPECT_TRUE(s.a.animator->get_bool("Shoot"));
  EXPECT_NEAR(ff::delta_angle(body_yaw(s.a), yaw_to(s.a, *b.parent())), 0, 1e-2f) << "now aimed at B";

  // No frame runs before these checks: removing the last target stops the gun and clears Shoot
  // within the call.
  s.a.player->RemoveEnemy(ff::ObjectRef(b.parent()));
  EXPECT_FALSE(s.gun->firing());
  EXPECT_FALSE(s.a.animator->get_bool("Shoot"));
  EXPECT_EQ(s.gun->shots_fired(), 1u);
}

TEST(AvatarTargets, OnlyObjectsTaggedEnemyAreListedByTheirParent) {
  Arena s;
  ff::SceneObject& wall = s.w.make("Wall");
  ff::Collider& wall_collider = wall.add_component<ff::Collider>();
  s.a.player->on_trigger_begin(wall_collider);
  EXPECT_TRUE(s.a.player->Target.empty());
  EXPECT_FALSE(s.gun->firing());

  ff::test::LogCapture log(ff::LogLevel::Error);
  // The tag is right but there is no parent to put in the list, so the arrival is refused with an
  // error naming the object.
  ff::SceneObject& orphan = s.w.make("Orphan");
  orphan.set_tag("Enemy");
  s.a.player->on_trigger_begin(orphan.add_component<ff::Collider>());
  EXPECT_TRUE(s.a.player->Target.empty());
  EXPECT_TRUE(log.has(ff::LogLevel::Error, "Orphan")) << log.all_text();
}

TEST(AvatarTargets, ARealEnemyEnteringTheRangeTriggerIsListed) {
  Arena s;
  // Here the physics reports the arrival, not the test: 20 units is outside the trigger of radius
  // 6, and 4 units is inside.
  ff::SceneObject& hit = s.w.enemy_target("Walker", {20, 0, 0});
  s.w.frames(2);
  EXPECT_TRUE(s.a.player->Target.empty());
  hit.parent()->transform().set_position({4, 0, 0});
  s.w.frames(2);
  ASSERT_EQ(s.a.player->Target.size(), 1u);
  EXPECT_EQ(s.a.player->Target[0], ff::ObjectRef(hit.parent()));
  EXPECT_TRUE(s.gun->firing());
  hit.parent()->transform().set_position({40, 0, 0});  // leaving the range changes nothing
  s.w.frames(2);
  EXPECT_EQ(s.a.player->Target.size(), 1u);
}

TEST(AvatarTargets, RemoveEnemyOnAnEmptyListStillStopsTheGunAndClearsShoot) {
  Arena s;
  s.rack->StartShooting();  // the gun runs without a listed enemy
  s.a.animator->set_bool("Shoot", true);
  ff::SceneObject& stranger = s.w.make("Stranger");
  // Removing an object that was never listed leaves the list empty, and that state, not a
  // successful removal, is what stops the gun.
  s.a.player->RemoveEnemy(ff::ObjectRef(stranger));
  EXPECT_FALSE(s.gun->firing());
  EXPECT_FALSE(s.a.animator->get_bool("Shoot"));
  s.a.player->RemoveEnemy(ff::ObjectRef());  // an empty reference is just as harmless
  EXPECT_TRUE(s.a.player->Target.empty());
}

TEST(AvatarTargets, AnEnemyThatVanishedUnannouncedIsDroppedAndTheGunStops) {
  Arena s;
  ff::SceneObject& a = s.w.enemy_target("A", {5, 0, 0});
  s.a.player->on_trigger_begin(*a.get_component<ff::Collider>());
  ff::test::LogCapture log(ff::LogLevel::Warn);
  // No RemoveEnemy call follows, so the player has to notice the dead reference during its own
  // frames.
  a.parent()->destroy();
  s.w.frames(2);
  EXPECT_TRUE(s.a.player->Target.empty());
  EXPECT_FALSE(s.gun->firing());
  EXPECT_FALSE(s.a.animator->get_bool("Shoot"));
  EXPECT_TRUE(log.has(ff::LogLevel::Warn, "without reporting its death")) << log.all_text();
}

TEST(AvatarHealth, DamageToExactlyZeroKillsOnceAndTheFailScreenShowsOneSecondLater) {
  Arena s;
  // 0.5 and 0.25 are exact in binary, so two hits end at exactly 0 and the equality check below
  // can hold.
  s.a.player->Fill = 0.5f;
  ff::SceneObject& a = s.w.enemy_target("A", {5, 0, 0});
  s.a.player->on_trigger_begin(*a.get_component<ff::Collider>());
  s.a.player->TakeDamage(0.25f);
  EXPECT_TRUE(s.a.player->alive());
  EXPECT_FLOAT_EQ(s.a.bar->fill(), 0.25f);
  s.a.player->TakeDamage(0.25f);
  EXPECT_EQ(s.a.player->Fill, 0.0f);
  EXPECT_FALSE(s.a.player->alive());
  EXPECT_FALSE(s.rack->enabled());
  EXPECT_FALSE(s.gun->firing()) << "death stops the gun";
  EXPECT_FALSE(s.a.body_collider->enabled());
  EXPECT_EQ(s.a.animator->trigger_count("Dead"), 1u);
  EXPECT_EQ(s.a.player->Target.size(), 1u) << "the list stays as it was";
  EXPECT_TRUE(s.a.player->CanMove);

  s.a.player->TakeDamage(0.5f);  // after death: lower, but no second death
  // Fill is not clamped and drops to 0 - 0.5 = -0.5, while the bar stops at 0.
  EXPECT_EQ(s.a.player->Fill, -0.5f);
  EXPECT_EQ(s.a.bar->fill(), 0.0f);
  EXPECT_EQ(s.a.animator->trigger_count("Dead"), 1u);

  // No frame has run since the fatal hit, so this is its time. The loop stops after 59 frames,
  // about 0.983 s, while the old screen still shows; the further 0.04 s carry the clock past one
  // second.
  const double died = s.w.engine().time();
  while (s.w.engine().time() < died + 0.98) s.w.frame();
  EXPECT_FALSE(s.a.fail_screen->active_self());
  EXPECT_TRUE(s.a.canvas->active_self());
  s.w.run_seconds(0.04);
  EXPECT_TRUE(s.a.fail_screen->active_self());
  EXPECT_FALSE(s.a.canvas->active_self());
}

TEST(AvatarHealth, ADeadAvatarListsNewArrivalsButNeverRestartsTheGun) {
  Arena s;
  s.a.player->TakeDamage(1);
  ff::SceneObject& a = s.w.enemy_target("A", {5, 0, 0});
  s.a.player->on_trigger_begin(*a.get_component<ff::Collider>());
  EXPECT_EQ(s.a.player->Target.size(), 1u);
  EXPECT_FALSE(s.gun->firing());
  // The disabled rack still starts its gun when asked, as the last step shows, so zero shots mean
  // that the dead player did not ask.
  EXPECT_EQ(s.gun->shots_fired(), 0u);
  s.rack->StartShooting();  // the disabled rack still forwards
  EXPECT_TRUE(s.gun->firing());
}

TEST(AvatarFreeze, CanMoveFalseFreezesMovementTurningAimingAndTheRunFlag) {
  Arena s;
  s.w.hold_stick({1, 0});
  s.w.frames(10);
  ASSERT_TRUE(s.a.animator->get_bool("Run"));
  s.a.player->CanMove = false;
  const ff::Vec3 at = where(s.a);
  const ff::Quat facing = s.a.body->transform().rotation();
  // On an avatar that can move, this enemy would change the aim, the new stick direction the path,
  // and the release the Run flag.
  ff::SceneObject& a = s.w.enemy_target("A", {0, 0, -5});
  s.a.player->on_trigger_begin(*a.get_component<ff::Collider>());
  s.w.hold_stick({0, 1});
  s.w.frames(20);
  s.w.release_stick();
  s.w.frames(5);
  EXPECT_EQ(where(s.a), at);
  EXPECT_EQ(s.a.body->transform().rotation(), facing);
  EXPECT_TRUE(s.a.animator->get_bool("Run")) << "the flag keeps its last value";
}

TEST(AvatarRetry, WithoutAGameCoreRetryDoesNothing) {
  Arena s;
  s.a.player->retry();
  s.w.frames(2);
  EXPECT_TRUE(s.w.events.empty());
  EXPECT_TRUE(s.w.scenes.empty());
}

TEST(AvatarRetry, WithAGameCoreRetryReportsTheFailureAndReopensTheArena) {
  Arena s;
  s.w.boot();
  s.w.frame();
  s.a.player->retry();
  s.w.frame();
  ASSERT_EQ(s.w.events.size(), 1u);
  EXPECT_EQ(std::get<0>(s.w.events[0]), ff::ProgressionStatus::Fail);
  EXPECT_EQ(s.w.scenes, std::vector<int>{kArenaScene});
}

TEST(AvatarLayout, TheLoadChecksNameEveryBrokenRuleOfTheAvatar) {
  struct Case {
    const char* what;
    // Applied before any frame. The animator cases rely on the fixture's parameter order: index 0
    // is Run and the last one is Dead.
    std::function<void(CombatWorld&, Avatar&)> mutate;
    const char* expected;  // part of one problem; empty: no problem at all
  } cases[] = {
      {"the avatar as built", [](CombatWorld&, Avatar&) {}, ""},
      {"a Body outside the avatar", [](CombatWorld&, Avatar& a) { a.body->set_parent(nullptr); },
       "Body: The avatar's Body must be a child"},
      {"a Body without its collider", [](CombatWorld& w, Avatar& a) { a.player->Body = w.make("Bare", a.root); },
       "Body: The avatar's Body needs the collider"},
      {"no Body", [](CombatWorld&, Avatar& a) { a.player->Body = nullptr; }, "Body: The avatar needs its Body"},
      {"an animator without Dead", [](CombatWorld&, Avatar& a) { a.animator->parameters.pop_back(); },
       "animator: The avatar's animator has no parameter \"Dead\""},
      {"Run as a trigger",
       [](CombatWorld&, Avatar& a) { a.animator->parameters[0].kind = ff::AnimatorParameterKind::Trigger; },
       "animator: The avatar's animator parameter \"Run\" must be a"},
      {"no health to start with", [](CombatWorld&, Avatar& a) { a.player->Fill = 0; }, "Fill: The avatar's start health"},
      {"no fail screen", [](CombatWorld&, Avatar& a) { a.player->FailScreen = nullptr; }, "FailScreen:"},
      {"no in-play interface", [](CombatWorld&, Avatar& a) { a.player->GameCanavs = nullptr; }, "GameCanavs:"},
      {"no joystick", [](CombatWorld&, Avatar& a) { a.player->joystick = nullptr; }, "joystick:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A plain world instead of an Arena, whose first frame would start the broken player. Each
    // case gets a fresh avatar, so problems cannot carry over.
    CombatWorld w;
    Avatar a = w.avatar();
    c.mutate(w, a);
    EXPECT_TRUE(reports(type_check(*a.player), c.expected));
  }
}

}  // namespace
}  // namespace game::test

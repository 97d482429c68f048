#include "arena/enemy_health.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "arena/enemy_attack.h"
#include "arena/enemy_set.h"
#include "platform/core/errors.h"
#include "platform/math/functions.h"
#include "tests/arena/arena_fixture.h"

namespace game::test {
namespace {

ff::Vec3 where(const ff::SceneObject& o) { return o.transform().position(); }

// The avatar at the origin and one level holding a single wave of one enemy that walks at
// `speed`, placed at `at`; the set is active and the enemy started.
struct OneEnemy {
  ArenaWorld w;
  Fight f = w.fight();
  Level l = w.level(f, {{1}});
  Enemy& e = l.enemy(0, 0);
  explicit OneEnemy(ff::Vec3 at = {0, 0, 20}, float speed = 0) {
    e.health->Speed = speed;
    e.root->transform().set_position(at);
    w.frame();
    l.sets[0]->object().set_active(true);  // what SpawnEnemies does, without the 2 s wait
    w.frames(2);                           // the set starts, then the enemy
  }
};

TEST(EnemyStart, ANewEnemyIsFullWalksAtItsSpeedAndAppearsWithItsEffectFiveUnitsUp) {
  OneEnemy s({3, 0, 20});
  EXPECT_EQ(s.e.health->Fill, 1.0f);
  EXPECT_EQ(s.e.health->Speed, 0.0f) << "the designer's value stands";
  EXPECT_TRUE(s.e.health->moving());
  EXPECT_EQ(s.e.health->enemySet.get(), s.l.sets[0]);
  EXPECT_EQ(s.e.health->target_object().get(), s.f.a.root);
  ASSERT_EQ(s.w.count("SpawnFx"), 1u);
  EXPECT_EQ(where(*s.w.first("SpawnFx")), (ff::Vec3{3, 5, 20}));
  EXPECT_EQ(s.w.first("SpawnFx")->transform().rotation(), ff::Quat::identity());
  EXPECT_EQ(EnemyHealth().Speed, 2.0f) << "default speed";
}

TEST(EnemyDamage, TenHitsOfATenthKillOnTheTenthInSinglePrecision) {
  OneEnemy s;
  for (int i = 1; i <= 9; ++i) s.e.health->TakeDamage(0.1f);
  EXPECT_GT(s.e.health->Fill, 0.0f) << "nine tenths off a full fill leave a sliver";
  EXPECT_EQ(s.l.sets[0]->killed(), 0);
  EXPECT_FALSE(s.e.root->destroy_pending());
  s.e.health->TakeDamage(0.1f);
  EXPECT_LE(s.e.health->Fill, 0.0f);
  EXPECT_EQ(s.e.bar->fill(), 0.0f) << "the bar clamps what is below 0";
  EXPECT_EQ(s.e.animator->trigger_count("Hit"), 10u);
  EXPECT_EQ(s.l.sets[0]->killed(), 1);
  EXPECT_TRUE(s.e.root->destroy_pending()) << "the moving object goes at the end of the frame";
  ASSERT_EQ(s.w.count("DeathFx"), 1u);
  EXPECT_EQ(where(*s.w.first("DeathFx")), (ff::Vec3{0, 5, 20}));
  s.w.frame();
  EXPECT_EQ(s.w.count(s.e.holder->name() + "Root"), 0u);
}

TEST(EnemyDamage, TwoLethalHitsInOneFrameRunTheDeathOnce) {
  OneEnemy s;
  // The avatar lists the enemy, as its range trigger would, so the death's report is visible.
  s.f.a.player->on_trigger_begin(*s.e.hit->get_component<ff::Collider>());
  ASSERT_EQ(s.f.a.player->Target.size(), 1u);
  s.e.health->TakeDamage(0.6f);
  s.e.health->TakeDamage(0.6f);
  s.e.health->TakeDamage(0.6f);
  EXPECT_NEAR(s.e.health->Fill, -0.8f, 1e-6f) << "later hits still lower the fill";
  EXPECT_EQ(s.e.animator->trigger_count("Hit"), 3u) << "and still play the hit reaction";
  EXPECT_EQ(s.l.sets[0]->killed(), 1);
  EXPECT_EQ(s.w.count("DeathFx"), 1u);
  EXPECT_TRUE(s.f.a.player->Target.empty());
  EXPECT_FALSE(s.f.a.animator->get_bool("Shoot"));
}

TEST(EnemyDamage, AHitOfZeroPlaysTheReactionAndLeavesTheHealth) {
  OneEnemy s;
  s.e.health->TakeDamage(0);
  EXPECT_EQ(s.e.health->Fill, 1.0f);
  EXPECT_EQ(s.e.animator->trigger_count("Hit"), 1u);
  EXPECT_FALSE(s.e.root->destroy_pending());
}

TEST(EnemyDamage, ANonFiniteHitIsRefusedAndLeavesTheHealth) {
  OneEnemy s;
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    EXPECT_THROW(s.e.health->TakeDamage(bad), ff::ContractError);
    EXPECT_EQ(s.e.health->Fill, 1.0f);
  }
}

TEST(EnemyChase, TurnsTowardTheAvatarAtFiftyTimesFrameTimeAndKeepsItsHeightInTheAim) {
  struct Case {
    float dt;
    float left;  // fraction of the angle still to turn after one frame
  } cases[] = {{1.0f / 50, 0}, {1.0f / 30, 0}, {1.0f / 60, 1.0f / 6}, {1.0f / 100, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dt " << c.dt);
    OneEnemy s({0, 3, 20});  // above the avatar's height: the aim stays level
    s.e.root->transform().set_euler({0, 90, 0});  // facing +x; the avatar lies along -z
    const ff::Quat wanted = ff::Quat::look_rotation({0, 0, -1});
    const float before = ff::angle_between(s.e.root->transform().rotation(), wanted);
    s.w.engine().step(c.dt);
    EXPECT_NEAR(ff::angle_between(s.e.root->transform().rotation(), wanted), before * c.left, 0.05f);
  }
}

TEST(EnemyChase, WalksStraightAtTheAvatarAtItsSpeedWithoutOvershooting) {
  OneEnemy s({0, 0, 20}, 2);
  const float from = where(*s.e.root).z;
  s.w.run_seconds(1);
  EXPECT_NEAR(from - where(*s.e.root).z, 2, 1e-3f);
  EXPECT_NEAR(where(*s.e.root).x, 0, 1e-4f);
  // From 0.02 away a full step (2 / 60) would pass the avatar: it stops on the avatar's
  // position. (The body trigger is off, so no contact stops it first.)
  s.f.a.body_collider->set_enabled(false);
  s.e.root->transform().set_position({0, 0, 0.02f});
  s.w.frame();
  EXPECT_EQ(where(*s.e.root), (ff::Vec3{0, 0, 0}));
}

TEST(EnemyChase, InContactItStandsButKeepsTurningTowardTheAvatar) {
  OneEnemy s({0, 0, 20}, 2);
  s.e.health->on_trigger_begin(*s.f.a.body_collider);
  EXPECT_FALSE(s.e.health->moving());
  EXPECT_TRUE(s.e.animator->get_bool("Attack"));
  // The avatar steps aside to the enemy's right, square to where the enemy stands now (it has
  // walked a frame since it started): a quarter turn away.
  const ff::Vec3 stood = where(*s.e.root);
  s.f.a.root->transform().set_position(stood + ff::Vec3{20, 0, 0});
  s.w.frames(5);
  EXPECT_EQ(where(*s.e.root), stood);
  EXPECT_LT(ff::angle_between(s.e.root->transform().rotation(), ff::Quat::look_rotation({1, 0, 0})), 0.01f);
  s.e.health->on_trigger_end(*s.f.a.body_collider);
  EXPECT_TRUE(s.e.health->moving());
  EXPECT_FALSE(s.e.animator->get_bool("Attack"));
  s.w.frame();
  EXPECT_GT(where(*s.e.root).x, stood.x);
}

TEST(EnemyChase, StandingExactlyOverTheAvatarKeepsTheFacing) {
  OneEnemy s({0, 12, 0});
  s.e.root->transform().set_euler({0, 30, 0});
  const ff::Quat facing = s.e.root->transform().rotation();
  s.w.frames(5);
  EXPECT_EQ(s.e.root->transform().rotation(), facing);
}

TEST(EnemyChase, WithoutAnAvatarItNeitherTurnsNorWalksAndDiesCleanly) {
  ArenaWorld w;
  ff::test::LogCapture log(ff::LogLevel::Warn);
  ff::SceneObject& loose = w.make("Loose");  // no set, no avatar: the shooting range's case
  Enemy e = w.enemy(loose, "E", {0, 0, 5});
  e.holder->set_active(true);
  e.root->transform().set_euler({0, 45, 0});
  const ff::Quat facing = e.root->transform().rotation();
  w.frames(10);
  EXPECT_EQ(where(*e.root), (ff::Vec3{0, 0, 5}));
  EXPECT_EQ(e.root->transform().rotation(), facing);
  EXPECT_TRUE(log.has(ff::LogLevel::Warn, "no EnemySet three levels up")) << log.all_text();
  e.health->TakeDamage(1);
  EXPECT_TRUE(e.root->destroy_pending());
  EXPECT_EQ(w.count("DeathFx"), 1u);
  w.frame();
}

TEST(EnemyContact, StopsOnTouchingThePlayerColliderStrikesWhileInReachAndWalksAgainWhenTheContactEnds) {
  OneEnemy s({0, 0, 4}, 2);
  s.w.run_seconds(2.5);  // reaches the avatar's body trigger after about 1.5 s
  ASSERT_FALSE(s.e.health->moving());
  EXPECT_TRUE(s.e.animator->get_bool("Attack"));
  EXPECT_TRUE(s.e.attack->in_reach());
  const ff::Vec3 stopped = where(*s.e.root);
  EXPECT_GT(stopped.z, 0.9f) << "it stands at the edge of the avatar's body, not inside it";
  EXPECT_LT(stopped.z, 1.2f);

  // In contact, each played blow costs the avatar a tenth; the clip plays once a second.
  const float before = s.f.a.player->Fill;
  s.w.run_seconds(3);
  EXPECT_EQ(where(*s.e.root), stopped);
  EXPECT_NEAR(s.f.a.player->Fill, before - 0.3f, 1e-5f);

  // The avatar runs off: the contact ends and the enemy walks after it; its blows now miss.
  s.w.hold_stick({1, 0});
  s.w.frames(30);
  s.w.release_stick();
  s.w.frame();
  EXPECT_TRUE(s.e.health->moving());
  EXPECT_FALSE(s.e.animator->get_bool("Attack"));
  EXPECT_FALSE(s.e.attack->in_reach());
  const float health_apart = s.f.a.player->Fill;
  s.w.run_seconds(2);
  EXPECT_NE(where(*s.e.root), stopped) << "walking after the avatar";
  EXPECT_EQ(s.f.a.player->Fill, health_apart) << "blows out of reach miss";
}

TEST(EnemyContact, OnlyThePlayerTagStopsTheWalkOrPutsTheAvatarInReach) {
  OneEnemy s({0, 0, 20}, 2);
  ff::SceneObject& other = s.w.make("Crate", nullptr, {0, 0, 19});
  ff::Collider& crate = other.add_component<ff::Collider>();
  crate.is_trigger = true;
  s.e.health->on_trigger_begin(crate);
  s.e.attack->on_trigger_begin(crate);
  EXPECT_TRUE(s.e.health->moving());
  EXPECT_FALSE(s.e.animator->get_bool("Attack"));
  EXPECT_FALSE(s.e.attack->in_reach());
}

TEST(EnemyAttackBlow, ABlowLandsATenthOnlyWhileTheReachTouchesTheAvatar) {
  OneEnemy s;
  s.e.attack->Attack();
  EXPECT_EQ(s.f.a.player->Fill, 1.0f) << "a blow out of reach misses";
  s.e.attack->on_trigger_begin(*s.f.a.body_collider);
  s.e.attack->Attack();
  s.e.attack->Attack();
  EXPECT_NEAR(s.f.a.player->Fill, 0.8f, 1e-6f);
  s.e.attack->on_trigger_end(*s.f.a.body_collider);
  s.e.attack->Attack();
  EXPECT_NEAR(s.f.a.player->Fill, 0.8f, 1e-6f);
}

}  // namespace
}  // namespace game::test

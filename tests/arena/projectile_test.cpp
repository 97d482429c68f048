/*
 * Checks how the two projectile components turn hits into damage and effects: TDBullet, told of
 * particle hits by its stream, and Bullet, told of collisions by physics. StreamRange gives the
 * engine a fake wall as its particle collision query, so a burst goes through the real particle
 * step and ends in on_particle_hit. BulletRange skips the physics world and passes hand-made
 * collisions to on_collision_begin; the last test alone lets a launched bullet fly. The results
 * are read from the enemies' Fill and from the HitFx objects in the scene. Both fixtures step a
 * frame before a test acts, so the components have started.
 */
#include <gtest/gtest.h>
#include <vector>
#include "arena/bullet.h"
#include "arena/enemy_health.h"
#include "arena/td_bullet.h"
#include "platform/fx/particle_collision.h"
#include "platform/physics/collision.h"
#include "platform/physics/rigid_body.h"
#include "tests/arena/combat_fixture.h"

namespace game::test {
namespace {

// A wall across the plane z = 5: particles with x >= 0 strike `right`, the others `left`.
class SplitWall final : public ff::ParticleCollisionQuery {
 public:
  ff::ObjectId right, left;
  bool cast_particle(ff::Vec3 from, ff::Vec3 to, float, uint32_t, ff::ParticleHit& hit) override {
    // Only a step that starts before the plane and ends on or past it counts. A particle that
    // stops exactly at z = 5 is hit once, since its next step no longer starts below 5, and the
    // division below cannot be by zero. From z 4.5 to 5.5 the fraction is 0.5.
    if (!(from.z < 5 && to.z >= 5)) return false;
    const float f = (5 - from.z) / (to.z - from.z);
    hit.point = from + (to - from) * f;
    hit.normal = {0, 0, -1};
    hit.fraction = f;
    // The point on the plane decides the side; where the enemy and the wall stand (z = 6) plays no
    // part. A stream fired from x = 0.5 therefore strikes the enemy, and one from x = -1 the wall.
    hit.object = hit.point.x >= 0 ? right : left;
    return true;
  }
};

// A stream with TDBullet facing the split wall, an enemy on the right, a wall on the left.
struct StreamRange {
  CombatWorld w;
  SplitWall walls;
  EnemyHealth* enemy = &w.struck_enemy("Enemy", {2, 0, 6});
  ff::SceneObject* wall = &w.make("Wall", nullptr, {-2, 0, 6});
  ff::ParticleSystem* stream = nullptr;
  TDBullet* projectile = nullptr;

  StreamRange() {
    // The query answers with ids, so both must be filled in before the first particle is cast.
    walls.right = enemy->object().id();
    walls.left = wall->id();
    w.engine().provide<ff::ParticleCollisionQuery>(walls);
    stream = &aim(0.5f);
    w.frame();
  }
  // Each call adds one more stream and points `projectile` at its TDBullet, while `stream` stays
  // the one made by the constructor.
  ff::ParticleSystem& aim(float x) {
    ff::SceneObject& o = w.make("Stream", nullptr, {x, 1, 0});
    o.set_active(false);  // configured before it is created, so it does not play on its own
    ff::ParticleSystem& p = o.add_component<ff::ParticleSystem>();
    p.play_on_start = false;
    // With no steady emission, the particles come from burst() alone and their number is exact.
    p.emission_rate = 0;
    p.speed = 60;
    p.lifetime = 1;
    p.collide = true;
    projectile = &o.add_component<TDBullet>();
    projectile->HitEffect = w.effect_template();
    o.set_active(true);
    return p;
  }
  // n particles at once: a short non-looping play (a stop before the step would drop them).
  void burst(ff::ParticleSystem& p, int n) {
    p.looping = false;
    // The play ends by itself within a frame, but its particles live for 1 s and fly on to the
    // wall.
    p.duration = 0.001f;
    p.burst = n;
    p.play();
  }
};

TEST(StreamProjectile, ManyParticlesOnOneEnemyInOneNotificationDealOneDamageAndLeaveOneEffect) {
  StreamRange r;
  r.burst(*r.stream, 5);
  r.w.frames(8);  // 60 units/s: the wall at 5 is reached within the first frames, all at once
  // The expected value repeats the subtraction in single precision, which lets the comparison be
  // exact.
  EXPECT_EQ(r.enemy->Fill, 1.0f - 0.1f);
  EXPECT_EQ(r.w.count("HitFx"), 1u);
  ff::SceneObject* fx = r.w.first("HitFx");
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(fx->parent(), nullptr);
  EXPECT_EQ(fx->transform().rotation(), ff::Quat::identity());
  EXPECT_NEAR(fx->transform().position().z, 5, 1e-4f);
  EXPECT_EQ(r.projectile->collision_events().size(), 5u) << "the list holds every event of the notification";

  r.burst(*r.stream, 2);  // a later notification deals again
  r.w.frames(8);
  // Two steps of 0.1f from 1.0f end one float below 0.8f, so the literal 0.8f would not compare
  // equal here.
  EXPECT_EQ(r.enemy->Fill, 1.0f - 0.1f - 0.1f);
  EXPECT_EQ(r.w.count("HitFx"), 2u);
}

TEST(StreamProjectile, AStreamOnAWallLeavesAnEffectAndDealsNoDamage) {
  StreamRange r;
  ff::ParticleSystem& left = r.aim(-1);
  // The new stream needs a frame to start before it is played.
  r.w.frame();
  r.burst(left, 3);
  r.w.frames(8);
  EXPECT_EQ(r.enemy->Fill, 1.0f);
  EXPECT_EQ(r.w.count("HitFx"), 1u);
  // The effect stands where the particle struck, x = -1, not at the wall object's own x = -2.
  EXPECT_NEAR(r.w.first("HitFx")->transform().position().x, -1, 1e-4f);
}

TEST(StreamProjectile, TheEventListIsRefilledInPlace) {
  StreamRange r;
  r.burst(*r.stream, 3);
  r.w.frames(8);
  const ff::ParticleCollision* storage = r.projectile->collision_events().data();
  for (int i = 0; i < 4; ++i) {
    // Six events are twice what the first burst left, so the list must have had the room from the
    // start; one that grew to fit them would have moved its data.
    r.burst(*r.stream, 6);
    r.w.frames(8);
  }
  EXPECT_EQ(r.projectile->collision_events().data(), storage);
}

TEST(StreamProjectile, ANotificationWithoutACollisionEventDealsDamageButLeavesNoEffect) {
  StreamRange r;
  ff::test::LogCapture log(ff::LogLevel::Warn);
  // The damage belongs to the notification and needs only the struck object, but the effect needs
  // a point, which only a collision event can give.
  r.projectile->on_particle_hit(r.enemy->object());  // nothing struck it in this step
  r.projectile->on_particle_hit(r.enemy->object());
  EXPECT_EQ(r.enemy->Fill, 1.0f - 0.1f - 0.1f);
  EXPECT_EQ(r.w.count("HitFx"), 0u);
  ASSERT_EQ(log.lines().size(), 1u) << "warned once: " << log.all_text();
  EXPECT_EQ(log.lines()[0].tag, "arena");
}

// A solid bullet, struck by hand-made collisions.
struct BulletRange {
  CombatWorld w;
  EnemyHealth* a = &w.struck_enemy("A", {0, 0, 10});
  EnemyHealth* b = &w.struck_enemy("B", {3, 0, 10});
  ff::SceneObject* wall = &w.make("Wall", nullptr, {0, 0, -10});
  Bullet* bullet = nullptr;

  explicit BulletRange(bool destroy_bullet = true) {
    // strike() looks up the struck object's collider, so the wall needs one.
    wall->add_component<ff::Collider>();
    ff::SceneObject& o = w.make("Shot", nullptr, {0, 1, 0});
    bullet = &o.add_component<Bullet>();
    bullet->DestroyBullet = destroy_bullet;
    bullet->HitEffect = w.effect_template();
    // The bullet starts in this frame, and its three-second life is counted from here.
    w.frame();
  }
  // Calls the handler at once, with no frame stepped, so several strikes can fall into the same
  // frame. An empty `points` makes a collision without contacts.
  void strike(ff::SceneObject& struck, std::vector<ff::Vec3> points) {
    ff::Collision c;
    c.other = struck.get_component<ff::Collider>();
    for (ff::Vec3 p : points) c.contacts.push_back({p, {0, 0, -1}, 0});
    bullet->on_collision_begin(c);
  }
  // Asks the scene by name instead of going through `bullet`, which no longer points to anything
  // once the object is removed.
  bool alive() { return w.count("Shot") == 1; }
};

TEST(SolidProjectile, StrikingAnEnemyDealsDamageOnceLeavesAnAttachedEffectAndEndsTheBullet) {
  BulletRange r;
  r.strike(r.a->object(), {{0.2f, 1, 9.5f}, {-0.2f, 1, 9.5f}});
  EXPECT_EQ(r.a->Fill, 0.9f);
  ASSERT_EQ(r.w.count("HitFx"), 1u);
  ff::SceneObject* fx = r.w.first("HitFx");
  EXPECT_EQ(fx->parent(), &r.a->object());
  EXPECT_NEAR(distance(fx->transform().position(), ff::Vec3{0.2f, 1, 9.5f}), 0, 1e-4f) << "at the first contact";
  EXPECT_FALSE(r.alive()) << "gone in the same step";
  // A bullet that has ended ignores further collisions, so B keeps its full fill although the
  // handler runs again.
  r.strike(r.b->object(), {{3, 1, 9.5f}});  // a second collision before the end of the frame
  EXPECT_EQ(r.b->Fill, 1.0f);
  r.w.frame();
  EXPECT_EQ(r.w.count("Shot"), 0u);
  // The effect is a child of A: struck at x = 0.2, it stands at 5.2 after A moves by 5.
  r.a->object().transform().translate({5, 0, 0});
  EXPECT_NEAR(fx->transform().position().x, 5.2f, 1e-4f) << "the effect moves with the struck object";
}

TEST(SolidProjectile, StrikingAWallLeavesAnEffectThereAndNoDamage) {
  BulletRange r;
  r.strike(*r.wall, {{0, 1, -9.5f}});
  EXPECT_EQ(r.a->Fill, 1.0f);
  ASSERT_EQ(r.w.count("HitFx"), 1u);
  EXPECT_EQ(r.w.first("HitFx")->parent(), r.wall);
  EXPECT_FALSE(r.alive());
}

TEST(SolidProjectile, WithoutDestroyBulletItSurvivesAndEveryCollisionDealsAgain) {
  BulletRange r(false);
  r.strike(r.a->object(), {{0, 1, 9.5f}});
  r.strike(r.b->object(), {{3, 1, 9.5f}});
  // A is struck again after B, so the bullet keeps no record of whom it has already hurt: A loses
  // two tenths and B one.
  r.strike(r.a->object(), {{0, 1, 9.5f}});
  EXPECT_EQ(r.a->Fill, 1.0f - 0.1f - 0.1f);
  EXPECT_EQ(r.b->Fill, 0.9f);
  EXPECT_EQ(r.w.count("HitFx"), 3u);
  // Four seconds is past the limit that removes an unspent bullet, so DestroyBullet must switch
  // off that limit as well as the removal on impact.
  r.w.run_seconds(4);
  EXPECT_TRUE(r.alive()) << "nothing removes it";
}

TEST(SolidProjectile, ABulletThatStrikesNothingIsRemovedThreeSecondsAfterItsFirstFrame) {
  BulletRange r;
  // Taken after the constructor's frame, the bullet's first. The checks bracket the limit: still
  // there just past 2.98 s, gone about 0.04 s later.
  const double started = r.w.engine().time();
  while (r.w.engine().time() < started + 2.98) r.w.frame();
  EXPECT_TRUE(r.alive());
  r.w.run_seconds(0.04);
  EXPECT_FALSE(r.alive());
}

TEST(SolidProjectile, ACollisionWithoutAContactPointStillCountsButLeavesNoEffect) {
  BulletRange r;
  ff::test::LogCapture log(ff::LogLevel::Warn);
  r.strike(r.a->object(), {});
  EXPECT_EQ(r.a->Fill, 0.9f);
  EXPECT_EQ(r.w.count("HitFx"), 0u);
  EXPECT_FALSE(r.alive());
  EXPECT_TRUE(log.has(ff::LogLevel::Warn, "without a contact point")) << log.all_text();
}

TEST(SolidProjectile, ALaunchedBulletFliesIntoAnEnemyThroughThePhysicsWorld) {
  CombatWorld w;
  EnemyHealth& enemy = w.struck_enemy("Target", {10, 0, 0});
  ff::SceneObject& shot = w.make_template("Shot");
  ff::Collider& c = shot.add_component<ff::Collider>();
  c.shape = ff::ColliderShape::Sphere;
  c.radius = 0.2f;
  ff::RigidBody& body = shot.add_component<ff::RigidBody>();
  // Without gravity the shot keeps its height of 1 all the way to the target.
  body.use_gravity = false;
  body.mass = 0.1f;
  body.start_velocity = {0, 0, 30};  // along its own forward axis
  Bullet& b = shot.add_component<Bullet>();
  b.HitEffect = w.effect_template();
  w.frame();
  // A yaw of 90 degrees turns the start velocity from +z to +x. At 30 units/s the 10 units to the
  // enemy take a third of a second, well within the half second run below.
  w.engine().clone(shot, {0, 1, 0}, ff::Quat::from_euler({0, 90, 0}));  // facing +x
  w.run_seconds(0.5);
  EXPECT_EQ(enemy.Fill, 0.9f);
  EXPECT_EQ(w.count("Shot"), 0u);
  ASSERT_EQ(w.count("HitFx"), 1u);
  EXPECT_EQ(w.first("HitFx")->parent(), &enemy.object());
}

}  // namespace
}  // namespace game::test

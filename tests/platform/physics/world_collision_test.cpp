#include <gtest/gtest.h>

#include <cmath>
#include <vector>
#include "platform/physics/physics_world.h"
#include "tests/platform/physics/world_test_support.h"

namespace ff {
namespace {

using test::as_trigger;
using test::box_at;
using test::count_events;
using test::sphere_at;

constexpr float kDt = 0.02f;

ColliderDesc bullet_at(Vec3 p, Vec3 velocity) {
  ColliderDesc d = sphere_at(p, 0.1f, Motion::Dynamic);
  d.mass = 0.05f;
  d.use_gravity = false;
  d.velocity = velocity;
  return d;
}

// Steps `steps` times and returns how many collision begins `a` and `b` had over them.
int collision_begins_over(PhysicsWorld& w, int steps, ColliderHandle a, ColliderHandle b) {
  int begins = 0;
  for (int i = 0; i < steps; ++i) {
    w.step(kDt);
    begins += count_events(w, ContactKind::CollisionBegin, a, b);
    w.clear_events();
  }
  return begins;
}

// Fires a bullet at 200 units/s along `dir` from 6.1 units short of `at`, steps six times and
// returns how many collision begins it had with `target`; the bullet is removed afterwards.
int begins_of_bullet_fired_at(PhysicsWorld& w, Vec3 at, Vec3 dir, ColliderHandle target) {
  ColliderHandle bullet = w.create(bullet_at(at - dir * 6.1f, dir * 200.0f));
  const int begins = collision_begins_over(w, 6, bullet, target);
  if (w.valid(bullet)) w.destroy(bullet);
  return begins;
}

// Every one of `targets` must stop a bullet fired at it along `dir`: one collision begin each.
void expect_each_stops_a_bullet(PhysicsWorld& w, const std::vector<ColliderHandle>& targets, Vec3 dir) {
  for (ColliderHandle target : targets) {
    const Vec3 at = w.pose(target).position;
    SCOPED_TRACE(testing::Message() << "target " << at.x << ", " << at.y << ", " << at.z);
    EXPECT_EQ(begins_of_bullet_fired_at(w, at, dir, target), 1) << "the bullet passed through";
  }
}

TEST(WorldCollisions, AFastSmallBodyStrikingAThinWallGivesOneBeginWithAContactPoint) {
  // 200 units/s is 4 units a step; the wall is 0.1 thick and the bullet 0.2 across.
  struct Case {
    Motion wall_motion;
    Vec3 start;
  };
  for (Case c : {Case{Motion::Static, {0, 0, 0}}, Case{Motion::Kinematic, {0, 0, 0}}, Case{Motion::Static, {0, 0, 1.37f}}}) {
    PhysicsWorld w;
    ColliderHandle wall = w.create(box_at({0, 0, 20}, {10, 10, 0.1f}, c.wall_motion));  // face at z = 19.95
    ColliderHandle bullet = w.create(bullet_at(c.start, {0, 0, 200}));
    int begins = 0;
    std::vector<ContactPoint> points;
    Vec3 velocity{};
    for (int i = 0; i < 50; ++i) {
      w.step(kDt);
      ASSERT_LT(w.pose(bullet).position.z, 20.05f) << "the bullet went through, step " << i;
      for (const ContactEvent& e : w.events()) {
        if (e.kind != ContactKind::CollisionBegin) continue;
        ++begins;
        EXPECT_TRUE((e.a == bullet && e.b == wall) || (e.a == wall && e.b == bullet));
        const float side = e.a == bullet ? 1.0f : -1.0f;  // as the bullet sees it
        for (uint32_t k = 0; k < e.contact_count; ++k) {
          ContactPoint p = w.contact_points()[e.first_contact + k];
          p.normal = p.normal * side;
          points.push_back(p);
        }
        velocity = e.relative_velocity * side;
      }
      w.clear_events();
    }
    EXPECT_EQ(begins, 1);
    ASSERT_FALSE(points.empty());
    EXPECT_NEAR(points[0].point.z, 19.95f, 0.1f);
    EXPECT_NEAR(points[0].normal.z, -1.0f, 0.01f);  // pointing from the wall back at the bullet
    EXPECT_GT(velocity.z, 50.0f);                   // it was heading into the wall
  }
}

TEST(WorldCollisions, ABodyLandingOnTheGroundBeginsOnceAndThenRests) {
  PhysicsWorld w;
  ColliderHandle ground = w.create(box_at({0, -0.5f, 0}, {20, 1, 20}));
  ColliderDesc d = sphere_at({0, 2, 0}, 0.5f, Motion::Dynamic);
  ColliderHandle ball = w.create(d);
  EXPECT_EQ(collision_begins_over(w, 150, ball, ground), 1);
  EXPECT_NEAR(w.pose(ball).position.y, 0.5f, 0.02f);
}

// Fast bodies find other dynamic bodies in their way through a grid of 4-unit cells: a target
// on, just before or just after a cell edge (also below zero, where cells round down), and a
// bullet whose one-step path crosses one or two edges, must still meet: the bullet moves 4
// units a step and the target is 0.3 across, so missing it in the sweep means passing through
// it without a word.
TEST(WorldCollisions, AFastBodyStrikesADynamicBodyWhereverTheCellEdgesFall) {
  struct Case {
    Vec3 target;
    Vec3 direction;
  };
  const Case cases[] = {
      {{4.0f, 0.5f, 0.0f}, {1, 0, 0}},    {{3.99f, 0.5f, 0.0f}, {1, 0, 0}},    {{4.01f, 0.5f, 3.999f}, {1, 0, 0}},
      {{-4.0f, -0.5f, -4.0f}, {1, 0, 0}}, {{-0.01f, 0.5f, 8.0f}, {0, 0, 1}},   {{-12.0f, 0.5f, 0.05f}, {0, 0, -1}},
      {{0.0f, 4.0f, 0.0f}, {0, -1, 0}},   {{-7.99f, 3.99f, -8.01f}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "target " << c.target.x << ", " << c.target.y << ", " << c.target.z);
    PhysicsWorld w;
    ColliderDesc target_desc = sphere_at(c.target, 0.15f, Motion::Dynamic);
    target_desc.use_gravity = false;
    ColliderHandle target = w.create(target_desc);
    EXPECT_EQ(begins_of_bullet_fired_at(w, c.target, normalize(c.direction), target), 1) << "the bullet passed through";
  }
}

// Fast bodies find the dynamic bodies they meet through a grid of cells that keeps the cells
// bodies left until its table fills, then sweeps the empty ones out. Bodies spread over far more
// cells than the table first holds, then mostly gone, must leave every survivor where the
// sweeps find it.
TEST(WorldCollisions, AFastBodyStrikesADynamicBodyAfterBodiesFilledAndLeftManyCells) {
  PhysicsWorld w;
  auto resting_at = [&](Vec3 p) {
    ColliderDesc d = sphere_at(p, 0.15f, Motion::Dynamic);
    d.use_gravity = false;
    return w.create(d);
  };
  std::vector<ColliderHandle> crowd;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 400; ++i) crowd.push_back(resting_at({8.0f * static_cast<float>(i), 0.5f, 100.0f + 40.0f * round}));
    w.step(kDt);
    for (size_t i = 0; i < crowd.size(); ++i)
      if (i % 97 != 0) w.destroy(crowd[i]);
    std::erase_if(crowd, [&](ColliderHandle h) { return !w.valid(h); });
    w.step(kDt);
  }
  ASSERT_FALSE(crowd.empty());
  expect_each_stops_a_bullet(w, crowd, {1, 0, 0});
}

// A cell keeps its first few bodies beside its key and the rest in a list of its own; bodies
// leaving a crowded cell are replaced by its last one. Every survivor of a crowd in one cell,
// thinned out in a scattered order and joined by newcomers, must still stop a bullet.
TEST(WorldCollisions, AFastBodyStrikesEverySurvivorOfACrowdedCell) {
  PhysicsWorld w;
  auto resting_at = [&](float x, float y) {
    ColliderDesc d = sphere_at({x, y, 2}, 0.15f, Motion::Dynamic);
    d.use_gravity = false;
    return w.create(d);
  };
  std::vector<ColliderHandle> crowd;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) crowd.push_back(resting_at(0.5f + 0.8f * i, 0.5f + 0.8f * j));
  w.step(kDt);
  for (size_t i = 0; i < crowd.size(); i += 3) w.destroy(crowd[i]);
  w.destroy(crowd[1]);
  std::erase_if(crowd, [&](ColliderHandle h) { return !w.valid(h); });
  crowd.push_back(resting_at(0.5f, 0.9f));
  w.step(kDt);
  expect_each_stops_a_bullet(w, crowd, {0, 0, 1});
}

// Fast bodies and short rays find moving solids through a grid of cells kept under their
// bounds. One carried far across many cells (and others made and removed beside it) must be
// found where it is now, and nothing must be found where it was.
TEST(WorldCollisions, FastBodiesAndShortRaysFindAMovingSolidWhereverItWasCarried) {
  PhysicsWorld w;
  ColliderHandle mover = w.create(sphere_at({0, 0.5f, 0}, 0.5f));
  Vec3 was{0, 0.5f, 0};
  for (Vec3 to : {Vec3{13, 0.5f, 0}, Vec3{13, 0.5f, -27}, Vec3{-40.5f, 0.5f, 5}, Vec3{-41, 0.5f, 4.5f}}) {
    SCOPED_TRACE(testing::Message() << "moved to " << to.x << ", " << to.z);
    const ColliderHandle neighbour = w.create(sphere_at(to + Vec3{0, 0, 3}, 0.5f));
    test::move_to(w, mover, to);
    w.step(kDt);
    w.destroy(neighbour);
    w.step(kDt);
    auto hit = w.raycast(to - Vec3{1.5f, 0, 0}, {1, 0, 0}, 2.0f, QueryFilter{});
    ASSERT_TRUE(hit.has_value()) << "the short ray passed through";
    EXPECT_EQ(hit->collider, mover);
    EXPECT_NEAR(hit->distance, 1.0f, 1e-4f);
    if ((was - to).length() > 2) {
      EXPECT_FALSE(w.raycast(was - Vec3{1.5f, 0, 0}, {1, 0, 0}, 2.0f, QueryFilter{})) << "found where it was";
    }
    EXPECT_EQ(begins_of_bullet_fired_at(w, to, {1, 0, 0}, mover), 1) << "the bullet passed through";
    was = to;
  }
}

// The grid of moving solids looks up no cell for a box outside the cells its solids ever held,
// and draws that reach anew about the cells it keeps when it sweeps the empty ones out. A solid
// that stayed while crowds far away came and went (filling the table many times over, so its
// last sweep happened while only the far cells were being filled) must still be found by a
// bullet and a short ray.
TEST(WorldCollisions, AMovingSolidIsFoundAfterFarCrowdsCameAndWent) {
  PhysicsWorld w;
  const ColliderHandle stayer = w.create(sphere_at({0, 0.5f, 0}, 0.5f));
  for (int round = 0; round < 3; ++round) {
    std::vector<ColliderHandle> crowd;
    for (int i = 0; i < 400; ++i) crowd.push_back(w.create(sphere_at({1000.0f + 8.0f * i, 0.5f, 40.0f * round}, 0.5f)));
    w.step(kDt);
    for (ColliderHandle h : crowd) w.destroy(h);
    w.step(kDt);
  }
  auto hit = w.raycast({-1.5f, 0.5f, 0}, {1, 0, 0}, 2.0f, QueryFilter{});
  ASSERT_TRUE(hit.has_value()) << "the short ray passed through";
  EXPECT_EQ(hit->collider, stayer);
  EXPECT_EQ(begins_of_bullet_fired_at(w, {0, 0.5f, 0}, {1, 0, 0}, stayer), 1) << "the bullet passed through";
}

// Bodies made and removed in any order (a gun's bullets): every body left keeps moving, and a
// removed one is gone from the simulation.
TEST(WorldCollisions, BodiesLeftAfterOthersAreRemovedInAnyOrderAllKeepMoving) {
  PhysicsWorld w;
  std::vector<ColliderHandle> bodies;
  auto add = [&](int i) { bodies.push_back(w.create(bullet_at({3.0f * static_cast<float>(i), 0.5f, 0}, {0, 0, 5}))); };
  for (int i = 0; i < 40; ++i) add(i);
  for (int round = 0; round < 4; ++round) {
    for (size_t i = round % 3; i < bodies.size(); i += 3 + round) w.destroy(bodies[i]);
    std::erase_if(bodies, [&](ColliderHandle h) { return !w.valid(h); });
    for (int i = 0; i < 5; ++i) add(100 + 10 * round + i);
    std::vector<float> z;
    for (ColliderHandle h : bodies) z.push_back(w.pose(h).position.z);
    w.step(kDt);
    for (size_t i = 0; i < bodies.size(); ++i)
      EXPECT_NEAR(w.pose(bodies[i]).position.z - z[i], 5 * kDt, 1e-4f) << "round " << round << ", body " << i;
  }
}

// A body at rest falls asleep; a kinematic collider moved onto it must still wake it, both when
// it was already near (paired before the move) and when it arrives from far away (paired in the
// very step it arrives), even though it stands still afterwards.
TEST(WorldCollisions, AKinematicColliderMovedOntoARestingBodyWakesItAndPushesIt) {
  for (float start_x : {1.6f, 30.0f}) {
    SCOPED_TRACE(start_x);
    PhysicsWorld w;
    ColliderHandle ground = w.create(box_at({0, -0.5f, 0}, {80, 1, 80}));
    ColliderHandle ball = w.create(sphere_at({0, 0.5f, 0}, 0.5f, Motion::Dynamic));
    ColliderHandle pusher = w.create(box_at({start_x, 0.5f, 0}, {1, 1, 1}, Motion::Kinematic));
    int moved = 0;
    for (int i = 0; i < 300; ++i) {
      w.step(kDt);
      w.clear_events();
      if (i >= 250) w.for_each_moved_body([&](ColliderHandle, void*, const Pose&) { ++moved; });
    }
    ASSERT_EQ(moved, 0) << "the ball should have fallen asleep";
    test::move_to(w, pusher, {0.9f, 0.5f, 0});  // overlaps the ball by a tenth
    EXPECT_EQ(collision_begins_over(w, 20, ball, pusher), 1);
    EXPECT_LT(w.pose(ball).position.x, -0.05f);  // pushed out of the box
    (void)ground;
  }
}

TEST(WorldCollisions, PlainSolidsPassingEachOtherReportNothing) {
  PhysicsWorld w;
  ColliderHandle a = w.create(sphere_at({-2, 0, 0}));
  ColliderHandle b = w.create(box_at({0, 0, 0}));
  for (int i = 0; i < 40; ++i) {
    test::move_to(w, a, {-2.0f + 0.1f * static_cast<float>(i), 0, 0});
    w.step(kDt);
    EXPECT_TRUE(w.events().empty());
  }
  (void)b;
}

TEST(WorldCollisions, ABodyFallsThroughATriggerWithTriggerEventsOnly) {
  PhysicsWorld w;
  ColliderHandle zone = w.create(as_trigger(box_at({0, 0, 0}, {4, 1, 4})));
  ColliderHandle ball = w.create(sphere_at({0, 3, 0}, 0.25f, Motion::Dynamic));
  int begins = 0, ends = 0;
  for (int i = 0; i < 60; ++i) {
    w.step(kDt);
    begins += count_events(w, ContactKind::TriggerBegin, zone, ball);
    ends += count_events(w, ContactKind::TriggerEnd, zone, ball);
    EXPECT_EQ(count_events(w, ContactKind::CollisionBegin), 0);
    w.clear_events();
  }
  EXPECT_EQ(begins, 1);
  EXPECT_EQ(ends, 1);
  EXPECT_LT(w.pose(ball).position.y, -1.0f);  // the trigger held nothing back
}

TEST(WorldBodies, AForceAtAPointPushesAndTurnsTheBody) {
  PhysicsWorld w;
  w.set_gravity({0, 0, 0});
  ColliderHandle box = w.create(box_at({0, 0, 0}, {1, 1, 1}, Motion::Dynamic));
  w.add_force(box, {0, 0, 100}, {0.5f, 0, 0});  // off centre: pushes along z and spins about y
  w.step(kDt);
  EXPECT_NEAR(w.velocity(box).z, 100.0f * kDt / 1.0f, 1e-3f);
  EXPECT_GT(w.pose(box).position.z, 0.0f);
  w.step(kDt);  // forces last one step only
  EXPECT_NEAR(w.velocity(box).z, 100.0f * kDt, 1e-3f);
  EXPECT_NE(w.pose(box).rotation, Quat::identity());
  bool moved = false;
  w.for_each_moved_body([&](ColliderHandle h, void*, const Pose& p) { moved = h == box && p.position.z > 0; });
  EXPECT_TRUE(moved);
}

}  // namespace
}  // namespace ff

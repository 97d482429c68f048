/*
 * Casts rays and swept spheres through small worlds and compares the collider, distance, point and
 * normal that come back with values worked out by hand from the shapes. Each test builds its own
 * world, so handles and slots do not carry over from one to the next. Nothing here calls step():
 * queries must see colliders that were just created, moved or destroyed. The last test leaves
 * queries aside and checks which definitions create() refuses and what a stale handle can still
 * do.
 */
#include <gtest/gtest.h>

#include <cmath>
#include "platform/physics/physics_world.h"
#include "tests/platform/physics/world_test_support.h"

namespace ff {
namespace {

using test::as_trigger;
using test::box_at;
using test::capsule_at;
using test::sphere_at;

// Three unit boxes on the +z axis at 5, 10 and 15; the nearest face is at z = 4.5.
struct Row {
  PhysicsWorld world;
  ColliderHandle near, middle, far;
  // Made far first, then near, then middle: seen from the origin the right answer is neither the
  // first collider made nor the last, so a cast that goes by creation order fails.
  Row() {
    far = world.create(box_at({0, 0, 15}));
    near = world.create(box_at({0, 0, 5}));
    middle = world.create(box_at({0, 0, 10}));
  }
};

TEST(WorldRaycast, ReportsTheNearestOfSeveralHitsWithPointNormalAndDistance) {
  Row row;
  auto hit = row.world.raycast({0, 0, 0}, {0, 0, 2}, 100);  // direction need not be unit
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, row.near);
  // Distance is in world units, not in multiples of the direction: with a direction of length 2
  // the latter would give 2.25.
  EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
  EXPECT_NEAR(hit->point.z, 4.5f, 1e-3f);
  EXPECT_NEAR(hit->normal.z, -1.0f, 1e-3f);

  auto back = row.world.raycast({0, 0, 20}, {0, 0, -1}, 100);  // from the other end
  ASSERT_TRUE(back);
  EXPECT_EQ(back->collider, row.far);
  EXPECT_NEAR(back->distance, 4.5f, 1e-3f);
  EXPECT_NEAR(back->normal.z, 1.0f, 1e-3f);
}

TEST(WorldRaycast, RespectsTheMaximumDistance) {
  Row row;
  struct Case {
    float max_distance;
    bool hits;
  };
  // 4.4 and 4.6 bracket the face at 4.5. A limit of 0 means no reach at all, not an unlimited ray.
  for (Case c : {Case{4.4f, false}, Case{4.6f, true}, Case{0.0f, false}, Case{kNoDistanceLimit, true}})
    EXPECT_EQ(row.world.raycast({0, 0, 0}, {0, 0, 1}, c.max_distance).has_value(), c.hits) << c.max_distance;
  // With no limit even something far away is found.
  PhysicsWorld w;
  ColliderHandle far_box = w.create(box_at({0, 0, 5000}));
  auto hit = w.raycast({0, 0, 0}, {0, 0, 1});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, far_box);
  EXPECT_NEAR(hit->distance, 4999.5f, 0.05f);
}

TEST(WorldRaycast, SkipsTriggersUnlessAskedAndFiltersByLayer) {
  Row row;
  // Near faces along the ray now lie at 1.75 (trigger), 2.5 (layer 3) and 4.5 (row.near), so each
  // filter below shows by its answer exactly what it let through.
  ColliderDesc trigger = as_trigger(box_at({0, 0, 2}, {4, 4, 0.5f}));
  ColliderHandle t = row.world.create(trigger);
  ColliderDesc on_layer_3 = box_at({0, 0, 3});
  on_layer_3.layer = 3;
  ColliderHandle l3 = row.world.create(on_layer_3);

  EXPECT_EQ(row.world.raycast({0, 0, 0}, {0, 0, 1}, 100)->collider, l3);
  QueryFilter with_triggers;
  with_triggers.include_triggers = true;
  EXPECT_EQ(row.world.raycast({0, 0, 0}, {0, 0, 1}, 100, with_triggers)->collider, t);
  QueryFilter not_layer_3;
  // Triggers are still left out here, so taking away layer 3 uncovers the row and not the trigger
  // in front of it.
  not_layer_3.layer_mask = kAllLayers & ~layer_bit(3);
  EXPECT_EQ(row.world.raycast({0, 0, 0}, {0, 0, 1}, 100, not_layer_3)->collider, row.near);
  QueryFilter only_layer_3;
  only_layer_3.layer_mask = layer_bit(3);
  EXPECT_EQ(row.world.raycast({0, 0, 0}, {0, 0, 1}, 100, only_layer_3)->collider, l3);
  QueryFilter nothing;
  // An empty mask matches no layer; it is not read as "no filter".
  nothing.layer_mask = 0;
  EXPECT_FALSE(row.world.raycast({0, 0, 0}, {0, 0, 1}, 100, nothing));
}

TEST(WorldRaycast, ARayThatStartsInsideAnyShapeHitsItAtDistanceZero) {
  for (ColliderDesc d : {sphere_at({0, 0, 0}, 1.0f), box_at({0, 0, 0}, {2, 2, 2}), capsule_at({0, 0, 0}, 0.5f, 3.0f)}) {
    PhysicsWorld w;
    ColliderHandle inside = w.create(d);
    // A second box straight ahead: a cast that ignored the shape it starts in would report this
    // one instead.
    w.create(box_at({0, 0, 5}));
    // The bool factor lifts the start to y = 0.9 for the capsule only, still in its straight part,
    // whose cap centres are at y = +-1. The 0.2 along z keeps the start off the exact centre.
    auto hit = w.raycast({0, 0.9f * (d.shape.kind == ShapeKind::Capsule), 0.2f}, {0, 0, 1}, 100);
    ASSERT_TRUE(hit) << static_cast<int>(d.shape.kind);
    EXPECT_EQ(hit->collider, inside);
    EXPECT_EQ(hit->distance, 0.0f);
    // No surface was crossed, so the normal is the ray's direction reversed.
    EXPECT_NEAR(hit->normal.z, -1.0f, 1e-6f);
  }
}

TEST(WorldRaycast, FollowsPosesRotationsAndScales) {
  PhysicsWorld w;
  ColliderDesc d = box_at({0, 0, 10}, {1, 1, 1}, Motion::Kinematic);
  // Scale acts along the box's own axes, before the turn. The other way round the box would stay 4
  // deep and the first ray would report 8, not 9.5.
  d.pose.scale = {1, 1, 4};                          // 4 deep: near face at z = 8
  d.pose.rotation = Quat::from_euler({0, 90, 0});    // turned a quarter: now 4 wide, 1 deep
  ColliderHandle h = w.create(d);
  EXPECT_NEAR(w.raycast({0, 0, 0}, {0, 0, 1}, 100)->distance, 9.5f, 1e-3f);
  EXPECT_NEAR(w.raycast({1.9f, 0, 0}, {0, 0, 1}, 100)->distance, 9.5f, 1e-3f);  // still inside the width

  // move_to changes the position alone, so the box is still 1 deep along z and its near face is at
  // 19.5.
  test::move_to(w, h, {0, 0, 20});
  EXPECT_NEAR(w.raycast({0, 0, 0}, {0, 0, 1}, 100)->distance, 19.5f, 1e-3f);
  w.destroy(h);
  EXPECT_FALSE(w.raycast({0, 0, 0}, {0, 0, 1}, 100));
  EXPECT_FALSE(w.valid(h));
}

TEST(WorldRaycast, HitsEachShapeExactlyWhereItsSurfaceIs) {
  // A capsule of radius 1 and height 4 (cap centres at y = +-1, tips at +-2), turned to lie along x.
  PhysicsWorld w;
  ColliderDesc d = capsule_at({0, 0, 10}, 1.0f, 4.0f, Motion::Static);
  d.pose.rotation = Quat::from_euler({0, 0, 90});
  w.create(d);
  struct Case {
    Vec3 from, dir;
    float distance;
    Vec3 normal;
  };
  const float k = 0.70710678f;
  // Off axis at y = 0.5 the round side is sqrt(1 - 0.25) = 0.866 in front of the axis, hence about
  // 9.134. The 45 degree ray starts 5 from the cap's centre at (-1, 0, 10) and stops one radius
  // short of it, at 4.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 1}, 9.0f, {0, 0, -1}},                      // the side, head on
      {{0, 0.5f, 0}, {0, 0, 1}, 10.0f - std::sqrt(0.75f), {0, 0.5f, -std::sqrt(0.75f)}},  // the side, off axis
      {{-10, 0, 10}, {1, 0, 0}, 8.0f, {-1, 0, 0}},                   // into the tip of a cap
      {{-1 - 5 * k, 0, 10 - 5 * k}, {k, 0, k}, 4.0f, {-k, 0, -k}},   // a cap, at 45 degrees
  };
  for (const Case& c : cases) {
    auto hit = w.raycast(c.from, c.dir, 100);
    ASSERT_TRUE(hit) << c.distance;
    EXPECT_NEAR(hit->distance, c.distance, 1e-4f);
    EXPECT_NEAR(hit->normal.x, c.normal.x, 1e-4f);
    EXPECT_NEAR(hit->normal.y, c.normal.y, 1e-4f);
    EXPECT_NEAR(hit->normal.z, c.normal.z, 1e-4f);
  }
  EXPECT_FALSE(w.raycast({0, 1.01f, 0}, {0, 0, 1}, 100));  // grazing past, a hair above
  EXPECT_FALSE(w.raycast({3.01f, 0, 0}, {0, 0, 1}, 100));  // just beyond the cap's end
}

TEST(WorldRaycast, AZeroDirectionOrAnEmptyWorldHitsNothing) {
  PhysicsWorld empty;
  EXPECT_FALSE(empty.raycast({0, 0, 0}, {0, 0, 1}));
  Row row;
  // The row lies within reach, so the miss comes from the direction alone: without a length it
  // cannot be normalised, and the call reports no hit.
  EXPECT_FALSE(row.world.raycast({0, 0, 0}, {0, 0, 0}, 100));
}

TEST(WorldSphereCast, StopsWhereTheSphereFirstTouches) {
  PhysicsWorld w;
  ColliderHandle ball = w.create(sphere_at({0, 0, 10}, 1.0f, Motion::Static));
  auto hit = w.sphere_cast({0, 0, 0}, 0.5f, {0, 0, 1}, 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, ball);
  // The distance is how far the moving centre travels: the centres meet the sum of the radii, 1.5,
  // at z = 8.5. The point is on the ball's surface, at 9.
  EXPECT_NEAR(hit->distance, 8.5f, 0.01f);
  EXPECT_NEAR(hit->point.z, 9.0f, 0.01f);
  EXPECT_NEAR(hit->normal.z, -1.0f, 0.01f);
  // The limit applies to the centre's travel as well, and 8 is short of the 8.5 needed.
  EXPECT_FALSE(w.sphere_cast({0, 0, 0}, 0.5f, {0, 0, 1}, 8.0f));
  // Starting overlapping: distance 0.
  auto overlapping = w.sphere_cast({0, 0, 8.8f}, 0.5f, {0, 0, -1}, 100);
  // The centres start 1.2 apart, less than 1.5, and the overlap is reported even though the cast
  // heads away from the ball.
  ASSERT_TRUE(overlapping);
  EXPECT_EQ(overlapping->distance, 0.0f);
}

TEST(WorldColliders, RefuseBadDefinitionsAndStaleHandles) {
  PhysicsWorld w;
  ColliderDesc bad_layer = box_at({0, 0, 0});
  bad_layer.layer = 32;
  EXPECT_THROW(w.create(bad_layer), std::exception);
  EXPECT_THROW(w.create(box_at({0, 0, 0}, {1, 0, 1})), std::exception);
  EXPECT_THROW(w.create(sphere_at({0, 0, 0}, NAN)), std::exception);
  ColliderDesc dynamic_trigger = as_trigger(sphere_at({0, 0, 0}, 1, Motion::Dynamic));
  EXPECT_THROW(w.create(dynamic_trigger), std::exception);
  // A refused create() leaves nothing behind that counts as a collider.
  EXPECT_EQ(w.stats().colliders, 0u);

  ColliderHandle h = w.create(box_at({0, 0, 0}));
  w.destroy(h);
  ColliderHandle reused = w.create(box_at({0, 0, 0}));
  EXPECT_EQ(reused.index, h.index);  // the slot is reused...
  EXPECT_FALSE(w.valid(h));          // ...but the old handle does not reach it
  EXPECT_THROW(w.pose(h), std::exception);
  EXPECT_THROW(w.add_force(reused, {1, 0, 0}), std::exception);  // not a dynamic body
  // Unlike pose(), which throws, destroy() lets a stale handle pass. It must not go by the index
  // alone, or it would remove the new collider in the same slot.
  w.destroy(h);  // a stale handle is ignored
  EXPECT_TRUE(w.valid(reused));
}

}  // namespace
}  // namespace ff

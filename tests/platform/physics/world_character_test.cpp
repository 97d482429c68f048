#include <gtest/gtest.h>

#include "platform/physics/physics_world.h"
#include "tests/platform/physics/world_test_support.h"

namespace ff {
namespace {

using test::as_trigger;
using test::box_at;
using test::capsule_at;
using test::sphere_at;

TEST(WorldCharacter, AFreeCharacterMovesExactlyByTheDisplacement) {
  PhysicsWorld w;
  w.create(box_at({0, -1, 0}, {100, 1, 100}));  // a floor just below, not in the way
  ColliderDesc d = capsule_at({1.25f, 0.5f + 1.0f, -3.5f});
  d.shape.center = {0, 0, 0};
  ColliderHandle c = w.create(d);
  const Vec3 moves[] = {{0.4f, 0, 0}, {0, 0, -0.4f}, {0.28284f, 0, 0.28284f}, {0.0003f, 0, 0.0001f}, {0, 0, 0}, {3, 0, 7}};
  for (Vec3 m : moves) {
    Vec3 before = w.pose(c).position;
    MoveResult r = w.move_character(c, m);
    EXPECT_EQ(r.position, before + m);  // exact, not merely close
    EXPECT_EQ(w.pose(c).position, before + m);
    EXPECT_EQ(r.moved, (before + m) - before);
    EXPECT_FALSE(r.blocked);
  }
}

// A wall whose near face is the plane x = 4.9, and a capsule of radius 0.5 walking into it.
struct WallScene {
  PhysicsWorld w;
  ColliderHandle wall, character;
  WallScene() {
    wall = w.create(box_at({5, 1, 0}, {0.2f, 4, 40}));
    character = w.create(capsule_at({0, 1, 0}, 0.5f, 2.0f));
  }
  float x() const { return w.pose(character).position.x; }
};

TEST(WorldCharacter, AgainstAWallItStopsAndNeverPassesThrough) {
  WallScene s;
  for (int i = 0; i < 200; ++i) {
    s.w.move_character(s.character, {0.4f, 0, 0});  // 20 units/s at 0.02 s
    ASSERT_LE(s.x(), 4.4f + 1e-4f) << "step " << i;
  }
  EXPECT_GT(s.x(), 4.38f);  // stopped at the wall, not short of it
  // One big leap does not tunnel either.
  MoveResult r = s.w.move_character(s.character, {50, 0, 0});
  EXPECT_TRUE(r.blocked);
  EXPECT_LE(s.x(), 4.4f + 1e-4f);
}

TEST(WorldCharacter, AgainstAWallItSlidesAlongIt) {
  WallScene s;
  s.w.move_character(s.character, {4.39f, 0, 0});
  float z = s.w.pose(s.character).position.z;
  for (int i = 0; i < 50; ++i) {
    MoveResult r = s.w.move_character(s.character, {0.3f, 0, 0.3f});  // diagonal into the wall
    ASSERT_LE(s.x(), 4.4f + 1e-4f);
    EXPECT_TRUE(r.blocked);
    EXPECT_GT(r.moved.z, 0.29f);  // the along-wall part survives almost whole
  }
  EXPECT_GT(s.w.pose(s.character).position.z, z + 14.5f);
  // Moving away from the wall is never held back by it.
  MoveResult away = s.w.move_character(s.character, {-1, 0, 0});
  EXPECT_FALSE(away.blocked);
  EXPECT_FLOAT_EQ(away.moved.x, -1.0f);
}

TEST(WorldCharacter, InACornerItStopsOnBothWalls) {
  WallScene s;
  s.w.create(box_at({0, 1, 5}, {40, 4, 0.2f}));  // second wall, face at z = 4.9
  for (int i = 0; i < 100; ++i) {
    s.w.move_character(s.character, {0.3f, 0, 0.3f});
    ASSERT_LE(s.x(), 4.4f + 1e-4f);
    ASSERT_LE(s.w.pose(s.character).position.z, 4.4f + 1e-4f);
  }
}

TEST(WorldCharacter, TriggersOwnGroupAndOtherLayersNeverBlock) {
  PhysicsWorld w;
  ColliderDesc me = capsule_at({0, 1, 0});
  me.group = 3;
  me.layer = 1;
  ColliderHandle c = w.create(me);
  w.create(as_trigger(box_at({2, 1, 0}, {0.5f, 4, 4})));
  ColliderDesc own_part = box_at({4, 1, 0}, {0.5f, 4, 4}, Motion::Kinematic);
  own_part.group = 3;
  w.create(own_part);
  ColliderDesc elsewhere = box_at({6, 1, 0}, {0.5f, 4, 4});
  elsewhere.layer = 9;
  w.create(elsewhere);
  w.set_layers_meet(1, 9, false);
  MoveResult r = w.move_character(c, {8, 0, 0});
  EXPECT_FALSE(r.blocked);
  EXPECT_EQ(r.position.x, 8.0f);
}

TEST(WorldCharacter, LandingOnAFloorReportsGrounded) {
  PhysicsWorld w;
  w.create(box_at({0, -0.5f, 0}, {20, 1, 20}));  // top at y = 0
  ColliderHandle c = w.create(capsule_at({0, 3, 0}));
  EXPECT_FALSE(w.move_character(c, {0, -1, 0}).grounded);
  MoveResult r = w.move_character(c, {0.5f, -5, 0});
  EXPECT_TRUE(r.grounded);
  EXPECT_NEAR(w.pose(c).position.y, 1.0f, 0.01f);  // the capsule's foot on the floor
  EXPECT_GE(w.pose(c).position.y, 1.0f);
}

TEST(WorldCharacter, OnlyKinematicCollidersCanBeMovedThisWay) {
  PhysicsWorld w;
  ColliderHandle wall = w.create(box_at({0, 0, 0}));
  EXPECT_THROW(w.move_character(wall, {1, 0, 0}), std::exception);
  ColliderHandle c = w.create(sphere_at({5, 0, 0}));
  EXPECT_THROW(w.move_character(c, {NAN, 0, 0}), std::exception);
}

}  // namespace
}  // namespace ff

// Colliders follow their objects through the transform change stamps: whatever moves an object
// or one of its parents reaches the world at the next step, and a collider whose object stood
// still is not sent its pose again. The world's copy of the pose is overwritten by hand to see
// which of the two happened.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include "tests/platform/physics/physics_test_support.h"

namespace ff::test {
namespace {

// A holder with an arm below it carrying a box, in the world after one step.
struct ArmOnHolder {
  PhysicsEngine p;
  SceneObject& holder = p.object("Holder", {0, 0, 0});
  SceneObject& arm = p.object("Arm", {1, 0, 0}, &holder);
  SceneObject& elsewhere = p.object("Elsewhere", {0, 0, 50});
  Collider& box = p.box(arm);
  const Pose marker{{-7, -7, -7}, Quat::identity(), {1, 1, 1}};

  ArmOnHolder() { p.steps(1); }
  // Puts a pose into the world that no object has: it stays until the collider is re-sent.
  void mark() { p.physics->world().set_pose(box.handle(), marker); }
  Pose in_world() const { return p.physics->world().pose(box.handle()); }
};

struct Move {
  std::string what;
  std::function<void(ArmOnHolder&)> apply;
};

TEST(ColliderPoseSync, EveryKindOfMoveOfTheObjectOrAParentReachesTheWorld) {
  const Move moves[] = {
      {"holder world position", [](ArmOnHolder& s) { s.holder.transform().set_position({3, 0, 0}); }},
      {"holder rotation", [](ArmOnHolder& s) { s.holder.transform().set_euler({0, 90, 0}); }},
      {"holder scale", [](ArmOnHolder& s) { s.holder.transform().set_local_scale({2, 2, 2}); }},
      {"arm world position", [](ArmOnHolder& s) { s.arm.transform().set_position({0, 4, 0}); }},
      {"arm local position", [](ArmOnHolder& s) { s.arm.transform().set_local_position({0, 0, 2}); }},
      {"arm rotation", [](ArmOnHolder& s) { s.arm.transform().set_euler({30, 0, 0}); }},
      {"arm local scale", [](ArmOnHolder& s) { s.arm.transform().set_local_scale({1, 3, 1}); }},
      {"arm moved under another parent in place", [](ArmOnHolder& s) { s.arm.set_parent(&s.elsewhere, false); }},
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(m.what);
    ArmOnHolder s;
    s.mark();
    m.apply(s);
    s.p.steps(1);
    const Pose now = world_pose(s.arm);
    EXPECT_FALSE(now == s.marker);
    EXPECT_TRUE(s.in_world() == now);
  }
}

TEST(ColliderPoseSync, AStillObjectOrOneSetToWhereItIsIsNotSentAgain) {
  const Move stills[] = {
      {"nothing touched", [](ArmOnHolder&) {}},
      {"holder set to its own position", [](ArmOnHolder& s) { s.holder.transform().set_position({0, 0, 0}); }},
      {"arm set to its own rotation and scale",
       [](ArmOnHolder& s) {
         s.arm.transform().set_rotation(s.arm.transform().rotation());
         s.arm.transform().set_local_scale({1, 1, 1});
       }},
      {"an unrelated object moved", [](ArmOnHolder& s) { s.elsewhere.transform().set_position({9, 0, 9}); }},
  };
  for (const Move& m : stills) {
    SCOPED_TRACE(m.what);
    ArmOnHolder s;
    s.mark();
    m.apply(s);
    s.p.steps(3);
    EXPECT_TRUE(s.in_world() == s.marker);
  }
}

TEST(ColliderPoseSync, AMoveThenAMoveBackWithinOneStepIsSeenAsStill) {
  // The stamp says the object may have moved; the pose says it did not, and the world keeps its
  // copy (so a parent nudged and put back sends nothing).
  ArmOnHolder s;
  s.mark();
  s.holder.transform().set_position({5, 0, 0});
  s.holder.transform().set_position({0, 0, 0});
  s.p.steps(1);
  EXPECT_TRUE(s.in_world() == s.marker);
  // Then a real move still reaches the world.
  s.holder.transform().set_position({0, 2, 0});
  s.p.steps(1);
  EXPECT_TRUE(s.in_world() == world_pose(s.arm));
}

// The pass compares layers only in a step after some layer changed: a change after many quiet
// steps, on an object of another engine, or back and forth between two steps must all still land.
TEST(ColliderPoseSync, LayerChangesReachTheWorldAfterQuietStepsAndBesideAnotherEngine) {
  PhysicsEngine p, other;
  SceneObject& walker = p.object("Walker", {0, 0, 0});
  SceneObject& stranger = other.object("Stranger", {0, 0, 0});
  Collider& box = p.box(walker);
  Collider& theirs = other.box(stranger);
  auto layer_in_world = [](PhysicsEngine& e, Collider& c) { return e.physics->world().layer(c.handle()); };
  p.steps(5);
  other.steps(5);

  walker.set_layer(4);
  walker.transform().set_position({1, 0, 0});
  other.steps(1);  // the other engine's pass sees the change first
  p.steps(1);
  EXPECT_EQ(layer_in_world(p, box), 4);
  EXPECT_TRUE(p.physics->world().pose(box.handle()) == world_pose(walker));

  stranger.set_layer(6);
  p.steps(1);
  other.steps(1);
  EXPECT_EQ(layer_in_world(other, theirs), 6);

  walker.set_layer(2);
  walker.set_layer(4);  // back where the world has it
  const ColliderHandle before = box.handle();
  p.steps(1);
  EXPECT_EQ(layer_in_world(p, box), 4);
  EXPECT_TRUE(box.handle() == before);  // not re-entered

  p.steps(3);
  walker.set_layer(7);
  p.steps(1);
  EXPECT_EQ(layer_in_world(p, box), 7);
}

TEST(ColliderPoseSync, ALayerChangeDoesNotMakeTheStepPassOverAnotherMovedCollider) {
  // Re-entering a collider on its new layer reorders the step's list of moving colliders; the
  // one moved into its place is still looked at in the same step.
  PhysicsEngine p;
  SceneObject& first = p.object("First", {0, 0, 0});
  SceneObject& second = p.object("Second", {0, 0, 5});
  SceneObject& last = p.object("Last", {0, 0, 10});
  p.box(first);
  p.box(second);
  Collider& moved = p.box(last);
  p.steps(1);
  first.set_layer(3);
  last.transform().set_position({4, 0, 10});
  p.steps(1);
  EXPECT_TRUE(p.physics->world().pose(moved.handle()) == world_pose(last));
  EXPECT_EQ(p.physics->world().layer(first.get_component<Collider>()->handle()), 3);
}

// Siblings that agree on their local turn and scale come out of the pose pass with the very
// bits of their own world_pose, like those that differ from the one before them in turn, in
// scale or in parent, whichever order they are met in.
TEST(ColliderPoseSync, SiblingsUnderATurnedScaledParentGetExactlyTheirOwnWorldPoses) {
  PhysicsEngine p;
  SceneObject& holder = p.object("Holder", {1, 2, 3});
  holder.transform().set_local_scale({1.5f, 2, 0.5f});
  SceneObject& other_holder = p.object("OtherHolder", {-4, 0, 0});
  struct Part {
    const char* name;
    SceneObject* parent;
    Vec3 euler, scale;
  };
  const Part parts[] = {
      {"plain", &holder, {0, 0, 0}, {1, 1, 1}},
      {"plain twin", &holder, {0, 0, 0}, {1, 1, 1}},
      {"turned", &holder, {0, 30, 0}, {1, 1, 1}},
      {"turned twin", &holder, {0, 30, 0}, {1, 1, 1}},
      {"scaled", &holder, {0, 30, 0}, {2, 1, 2}},
      {"plain under another parent", &other_holder, {0, 0, 0}, {1, 1, 1}},
      {"plain again", &holder, {0, 0, 0}, {1, 1, 1}},
  };
  std::vector<std::pair<SceneObject*, Collider*>> made;
  for (const Part& part : parts) {
    SceneObject& o = p.object(part.name, {0.3f, 0.1f * static_cast<float>(made.size()), 0.7f}, part.parent);
    o.transform().set_local_euler(part.euler);
    o.transform().set_local_scale(part.scale);
    made.emplace_back(&o, &p.box(o));
  }
  for (int step = 0; step < 5; ++step) {
    const float f = static_cast<float>(step);
    holder.transform().set_position({1 + 0.37f * f, 2, 3 - 0.11f * f});
    holder.transform().set_euler({7 * f, 13 + 29 * f, 3 * f});
    other_holder.transform().set_euler({0, 41 * f, 0});
    p.steps(1);
    for (const auto& [o, c] : made) {
      SCOPED_TRACE(o->name() + " at step " + std::to_string(step));
      const Pose in_world = p.physics->world().pose(c->handle()), own = world_pose(*o);
      EXPECT_EQ(std::memcmp(&in_world, &own, sizeof(Pose)), 0);
    }
  }
}

}  // namespace
}  // namespace ff::test

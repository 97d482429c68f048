// World placement through parents, and the turning helpers.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "platform/math/level_turn.h"
#include "tests/support/engine_fixture.h"

namespace ff::test {
namespace {

// Compares with a tolerance, for results that go through rotation maths. Tests that promise exact
// equality use EXPECT_EQ or same_bits instead.
void expect_near(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4);
  EXPECT_NEAR(a.y, b.y, 1e-4);
  EXPECT_NEAR(a.z, b.z, 1e-4);
}

TEST(Transform, WorldValuesComposeThroughParents) {
  Engine e;
  SceneObject& parent = e.create_object("Parent");
  parent.transform().set_local_position({10, 0, 0});
  parent.transform().set_local_euler({0, 90, 0});  // forward (+z) turns to +x
  parent.transform().set_local_scale({2, 2, 2});
  SceneObject& child = e.create_object("Child", &parent);
  child.transform().set_local_position({0, 0, 1});

  // Scale applies first, then turn, then move: (0, 0, 1) doubles to (0, 0, 2), the quarter turn
  // makes it (2, 0, 0), and the parent's place gives (12, 0, 0).
  expect_near(child.transform().position(), {12, 0, 0});
  expect_near(child.transform().forward(), {1, 0, 0});
  expect_near(child.transform().lossy_scale(), {2, 2, 2});
  // The same steps undone in reverse: less (10, 0, 0) is (2, 0, 0), turned back is (0, 0, 2),
  // halved is (0, 0, 1).
  expect_near(parent.transform().inverse_transform_point(child.transform().position()), {0, 0, 1});

  // A world place is stored relative to the parent: the offset (0, 4, 0) lies on the turning axis,
  // so only the scale of 2 acts on it and leaves (0, 2, 0).
  child.transform().set_position({10, 4, 0});
  expect_near(child.transform().local_position(), {0, 2, 0});
  // Facing world forward under a parent turned by 90 degrees needs a local turn of -90, which is
  // read back as 270.
  child.transform().set_euler({0, 0, 0});
  expect_near(child.transform().forward(), {0, 0, 1});
  expect_near(child.transform().local_euler(), {0, 270, 0});
}

// The one-walk forms (and the rotation set under parents already read) must give exactly what
// the separate calls give, at every depth: none, a few levels mixing turned, scaled and plain
// ones, and deeper than the walk's own limit.
TEST(Transform, PlacementInOneWalkMatchesTheSeparateCallsExactly) {
  for (int depth : {0, 1, 4, 40}) {
    SCOPED_TRACE(depth);
    Engine e;
    SceneObject* parent = nullptr;
    for (int i = 0; i < depth; ++i) {
      SceneObject& level = e.create_object("Level", parent);
      level.transform().set_local_position({1.5f * i, 0.25f, -0.5f});
      // The two conditions mix the kinds of level. At depth 4, levels 0 and 3 are turned, level 1
      // is scaled and level 2 is only moved.
      if (i % 3 == 0) level.transform().set_local_euler({5.0f * i, 30, 0});
      if (i % 4 == 1) level.transform().set_local_scale({2, 0.5f, 1});
      parent = &level;
    }
    SceneObject& a = e.create_object("A", parent);
    SceneObject& b = e.create_object("B", parent);
    SceneObject& c = e.create_object("C", parent);
    SceneObject& d = e.create_object("D", parent);
    // All four start with the same local pose under the same parent, so any later difference comes
    // from the call that set it.
    for (SceneObject* o : {&a, &b, &c, &d}) {
      o->transform().set_local_position({0.3f, 1, 2});
      o->transform().set_local_euler({0, 45, 10});
    }
    const Transform::Placement p = a.transform().placement();
    EXPECT_EQ(p.position, a.transform().position());
    EXPECT_EQ(p.rotation, a.transform().rotation());

    const Vec3 to{7, -1, 3};
    const Quat facing = Quat::from_euler({0, 120, 0});
    // Four routes to one world pose: both values at once, rotation and position apart, both at
    // once with a prepared rotation, and a rotation under a parent rotation that was read
    // beforehand.
    a.transform().set_placement(to, facing);
    b.transform().set_rotation(facing);
    b.transform().set_position(to);
    c.transform().set_placement_unit(to, unit_rotation(facing));
    // Without a parent the world is the frame of reference, and the identity rotation says so.
    const Quat parents = parent ? parent->transform().rotation() : Quat::identity();
    d.transform().set_rotation_under(parents, unit_rotation(facing));
    d.transform().set_position(to);
    for (SceneObject* o : {&b, &c, &d}) {
      // The siblings share a parent, so equal local values also mean equal world poses. The
      // comparison is exact, with no tolerance.
      EXPECT_EQ(a.transform().local_position(), o->transform().local_position());
      EXPECT_EQ(a.transform().local_rotation(), o->transform().local_rotation());
    }
    // A NaN rotation must be refused before anything is stored; the two checks that follow find
    // the earlier rotation still in place.
    EXPECT_THROW(c.transform().set_placement_unit(to, {0, NAN, 0, 1}), ContractError);
    EXPECT_THROW(d.transform().set_rotation_under(parents, {0, NAN, 0, 1}), ContractError);
    EXPECT_EQ(a.transform().local_rotation(), c.transform().local_rotation());
    EXPECT_EQ(a.transform().local_rotation(), d.transform().local_rotation());
  }
}

// Compares bytes because == treats 0.0 and -0.0 as equal, and the tests below must tell them
// apart.
bool same_bits(Vec3 a, Vec3 b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool same_bits(const Quat& a, const Quat& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A read kept for the set after it (the chase's fused read and set) must give placement()'s
// bits and set exactly what set_placement_unit sets, down to signed zeros: over chains that are
// plain, turned, scaled, deeper than the fast walk, and when a parent or the object itself
// changes between the read and the set (the kept parents are then stale).
TEST(Transform, KeptReadThenSetMatchesSetPlacementBitForBit) {
  // Turn and scale default to none, so a level given only a position is a plain one.
  struct Level {
    Vec3 position;
    Vec3 euler{};
    Vec3 scale{1, 1, 1};
  };
  // What happens between the read and the set. Its number appears in the trace message, counting
  // from Nothing as 0.
  enum class Between { Nothing, ParentMoves, ParentTurns, ParentScales, SelfMoves, Reparented };
  const Level plain{{3.5f, -0.0f, 0.25f}};
  const Level zeros{{-0.0f, 0.0f, -0.0f}};
  const Level turned{{1, 2, 3}, {0, 30, 0}};
  const Level scaled{{-2, 0, 1}, {}, {2, 0.5f, -1}};
  struct Case {
    const char* name;
    std::vector<Level> chain;  // from the top down
  };
  const Case cases[] = {
      {"no parent", {}},
      {"one plain", {plain}},
      {"signed zeros", {zeros, zeros}},
      {"four plain", {plain, zeros, plain, plain}},
      {"five plain", {plain, plain, zeros, plain, plain}},
      {"turned on top", {turned, plain}},
      {"scaled nearest", {plain, scaled}},
  };
  // The second target is made of zeros of both signs. The third equals the position of `plain`, so
  // under one such unchanged parent the local result is zero on all three axes, where a wrong sign
  // would show.
  const Vec3 targets[] = {{7, -1, 3}, {-0.0f, 0, -0.0f}, {3.5f, -0.0f, 0.25f}};
  for (const Case& c : cases)
    for (Between between : {Between::Nothing, Between::ParentMoves, Between::ParentTurns, Between::ParentScales,
                            Between::SelfMoves, Between::Reparented})
      for (const Vec3& to : targets) {
        SCOPED_TRACE(testing::Message() << c.name << " change " << static_cast<int>(between) << " to " << to.x << ","
                                        << to.y << "," << to.z);
        Engine e;
        SceneObject* parent = nullptr;
        for (const Level& l : c.chain) {
          SceneObject& o = e.create_object("Level", parent);
          o.transform().set_local_position(l.position);
          o.transform().set_local_euler(l.euler);
          o.transform().set_local_scale(l.scale);
          parent = &o;
        }
        // Twins with the same parent and start: Fused takes the read followed by place_after(),
        // while Set takes set_placement_unit() and supplies the expected bits.
        SceneObject& fused = e.create_object("Fused", parent);
        SceneObject& plain_set = e.create_object("Set", parent);
        for (SceneObject* o : {&fused, &plain_set}) {
          o->transform().set_local_position({0.5f, -0.0f, 2});
          o->transform().set_local_euler({0, 45, 0});
        }
        // Has to be taken before the change below, since the test is about a read that may have
        // gone stale by the time it is used.
        const Transform::PlacementRead read = fused.transform().read_placement();
        const Transform::Placement here = fused.transform().placement();
        EXPECT_TRUE(same_bits(read.placement.position, here.position));
        EXPECT_TRUE(same_bits(read.placement.rotation, here.rotation));

        // Turned by 90 degrees, so moving under it changes the world rotation as well as the chain
        // of parents.
        SceneObject& elsewhere = e.create_object("Elsewhere");
        elsewhere.transform().set_local_euler({0, 90, 0});
        // Both twins must go through the change, or they would differ before the set. The parent
        // cases simply write the same value twice, and do nothing when the chain is empty. The
        // false passed to set_parent keeps the local values.
        for (SceneObject* o : {&fused, &plain_set}) switch (between) {
            case Between::Nothing: break;
            case Between::ParentMoves: if (parent) parent->transform().set_local_position({1, -0.0f, 9}); break;
            case Between::ParentTurns: if (parent) parent->transform().set_local_euler({0, 60, 0}); break;
            case Between::ParentScales: if (parent) parent->transform().set_local_scale({3, 1, 1}); break;
            case Between::SelfMoves: o->transform().set_local_position({4, 4, 4}); break;
            case Between::Reparented: o->set_parent(&elsewhere, false); break;
          }
        const Quat unit = unit_rotation(Quat::from_euler({0, 120, 0}));
        // Gets the read from before the change, yet must end with the same bits as a set that
        // works from the current parents.
        fused.transform().place_after(read, to, unit);
        plain_set.transform().set_placement_unit(to, unit);
        EXPECT_TRUE(same_bits(fused.transform().local_position(), plain_set.transform().local_position()));
        EXPECT_TRUE(same_bits(fused.transform().local_rotation(), plain_set.transform().local_rotation()));

        // Refused values leave it as it was.
        EXPECT_THROW(fused.transform().place_after(read, {NAN, 0, 0}, unit), ContractError);
        // An infinite rotation is refused like a NaN position, and the target was already reached,
        // so the checks after it confirm that neither refused call left a trace.
        EXPECT_THROW(fused.transform().place_after(read, to, {0, INFINITY, 0, 1}), ContractError);
        EXPECT_TRUE(same_bits(fused.transform().local_position(), plain_set.transform().local_position()));
        EXPECT_TRUE(same_bits(fused.transform().local_rotation(), plain_set.transform().local_rotation()));
      }
}

// Reads in a row that keep what they found of plain parents (a chase chunk's) must each give
// read_placement()'s numbers, depth and reading, whatever changed since the last read: nothing,
// a parent's place, turn or scale, a sibling, the object's parent; and reads under other
// parents in between.
TEST(Transform, ReadsInARowKeepingThePlainParentsGiveTheOneReadEachTime) {
  enum class Between { Nothing, ParentMoves, ParentTurns, ParentScales, SiblingMoves, Reparented };
  for (int depth : {0, 1, 2, 4, 5}) {
    for (Between between : {Between::Nothing, Between::ParentMoves, Between::ParentTurns, Between::ParentScales,
                            Between::SiblingMoves, Between::Reparented}) {
      SCOPED_TRACE(testing::Message() << depth << " parents, change " << static_cast<int>(between));
      Engine e;
      SceneObject* parent = nullptr;
      for (int i = 0; i < depth; ++i) {
        parent = &e.create_object("Level", parent);
        // Only positions are set, which keeps the parents plain. Values such as 0.1 and 3.3 are
        // not exact in binary, so adding the levels in another order could change the last bits
        // and be noticed.
        parent->transform().set_local_position({0.1f * static_cast<float>(i), -0.0f, 3.3f});
      }
      SceneObject& other = e.create_object("Other");
      other.transform().set_local_position({-1, 2, 0.7f});
      std::vector<SceneObject*> siblings;
      for (int i = 0; i < 3; ++i) {
        SceneObject& o = e.create_object("Sibling", parent);
        o.transform().set_local_position({0.7f * static_cast<float>(i), 0.25f, -0.0f});
        o.transform().set_local_euler({0, 40.0f * static_cast<float>(i), 0});
        siblings.push_back(&o);
      }
      // Sits under `other`, so reading it follows a different chain from the siblings. It also
      // serves as the new parent in the Reparented case.
      SceneObject& elsewhere = e.create_object("Elsewhere", &other);
      elsewhere.transform().set_local_position({5, 0, 5});

      // One object passed to all the kept reads of a case, so what an earlier read found is there
      // for the next. A fresh one for each read would leave reuse untested.
      Transform::PlainParents known;
      // Reads the same object twice, with and without the kept parents, and nothing changes in
      // between. That is why the readings can be required to be equal along with the bits and the
      // depth.
      auto expect_one_read = [&known](const SceneObject& o) {
        const Transform::PlacementRead kept = o.transform().read_placement(known);
        const Transform::PlacementRead one = o.transform().read_placement();
        EXPECT_TRUE(same_bits(kept.placement.position, one.placement.position));
        EXPECT_TRUE(same_bits(kept.placement.rotation, one.placement.rotation));
        EXPECT_EQ(kept.plain_depth, one.plain_depth);
        EXPECT_EQ(kept.reading, one.reading);
      };
      // Two reads before the change: the first fills `known`, and the second comes with the
      // siblings' parents already kept.
      expect_one_read(*siblings[0]);
      expect_one_read(*siblings[1]);
      switch (between) {
        case Between::Nothing: break;
        case Between::ParentMoves: if (parent) parent->transform().set_local_position({9, 1, -0.0f}); break;
        case Between::ParentTurns: if (parent) parent->transform().set_local_euler({0, 60, 0}); break;
        case Between::ParentScales: if (parent) parent->transform().set_local_scale({1, 2, 1}); break;
        case Between::SiblingMoves: siblings[0]->transform().set_local_position({4, 4, 4}); break;
        case Between::Reparented: siblings[2]->set_parent(&elsewhere, false); break;
      }
      // The third sibling was not read before, and in the Reparented case it now has other
      // parents. The reads then go back to the old parent, over to another chain and back again,
      // so kept parents that no longer apply would show up as different numbers.
      expect_one_read(*siblings[2]);
      expect_one_read(*siblings[1]);
      expect_one_read(elsewhere);
      expect_one_read(*siblings[0]);
    }
  }
}

TEST(Transform, EulerAnglesApplyAboutZThenXThenY) {
  Engine e;
  Transform& t = e.create_object("T").transform();
  // With y applied before x, forward would go to +x and stay there, so this pose tells the two
  // orders apart.
  t.set_euler({90, 90, 0});  // x first tips forward down to -y; y then leaves it there
  expect_near(t.forward(), {0, -1, 0});
  // With y applied before z, forward would end at +y and right at -z, so both checks below depend
  // on z coming first.
  t.set_euler({0, 90, 90});  // z rolls right to up; y then turns forward to +x, up stays
  expect_near(t.right(), {0, 1, 0});
  expect_near(t.forward(), {1, 0, 0});
}

TEST(Transform, LookAtAndLocalRotation) {
  Engine e;
  Transform& t = e.create_object("T").transform();
  t.set_position({1, 0, 1});
  // The target lies 6 units away along -z at the same height, so the object turns half round and
  // stays upright.
  t.look_at({1, 0, -5});
  expect_near(t.forward(), {0, 0, -1});
  expect_near(t.up(), {0, 1, 0});
  t.look_at({1, 0, 1});  // at itself: unchanged
  expect_near(t.forward(), {0, 0, -1});
  // Turns about the object's own up axis: facing -z is a turn of 180 degrees, and 90 more makes
  // 270, which faces -x.
  t.rotate_local({0, 90, 0});
  expect_near(t.forward(), {-1, 0, 0});
  // The refused value must not be stored, so the position below is still the one set at the start.
  EXPECT_THROW(t.set_position({std::numeric_limits<float>::quiet_NaN(), 0, 0}), ContractError);
  expect_near(t.position(), {1, 0, 1});
}

TEST(Transform, ChangeStampsSeeEveryRealChangeOfTheObjectOrAParent) {
  Engine e;
  SceneObject& parent = e.create_object("Parent");
  SceneObject& child = e.create_object("Child", &parent);
  SceneObject& other = e.create_object("Other");
  // Taken after the objects are made and parented, so that work does not count as a change. The
  // clock is static, shared by transforms and not kept by one object.
  uint64_t reading = Transform::change_clock();
  EXPECT_FALSE(child.transform().moved_since(reading));

  // A real change, but of an object outside the child's chain, so the child must not report it.
  other.transform().set_position({1, 0, 0});
  child.transform().set_local_position({0, 0, 0});  // the value it has: no change
  parent.transform().set_rotation(Quat::identity());
  EXPECT_FALSE(child.transform().moved_since(reading));

  // Only the parent is written to; the child has to notice by looking up its chain.
  parent.transform().set_local_scale({2, 2, 2});
  EXPECT_TRUE(child.transform().moved_since(reading));
  // Against a reading taken just now, even the object that has just been scaled has not moved.
  EXPECT_FALSE(parent.transform().moved_since(Transform::change_clock()));

  // A new reading is needed because the old one already reports the scale change and would hide
  // whether set_parent() counts.
  reading = Transform::change_clock();
  child.set_parent(&other, false);  // same local values, another world pose
  EXPECT_TRUE(child.transform().moved_since(reading));
  // Losing a child does not move the former parent.
  EXPECT_FALSE(parent.transform().moved_since(reading));
}

}  // namespace
}  // namespace ff::test

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/physics/physics_world.h"
#include "tests/platform/physics/world_test_support.h"

namespace ff {
namespace {

using test::as_trigger;
using test::box_at;
using test::capsule_at;
using test::count_events;
using test::move_to;
using test::sphere_at;

constexpr float kDt = 0.02f;

// Walks `mover` along x from -5.05 to +4.95 in steps of 0.1 and counts the events naming the pair.
struct Walk {
  int begins = 0, ends = 0;
  int begin_step = -1, end_step = -1;
};
Walk walk_through(PhysicsWorld& w, ColliderHandle mover, ColliderHandle other) {
  Walk out;
  for (int i = 0; i <= 100; ++i) {
    move_to(w, mover, {-5.05f + 0.1f * static_cast<float>(i), 0, 0});
    w.step(kDt);
    int b = count_events(w, ContactKind::TriggerBegin, mover, other);
    int e = count_events(w, ContactKind::TriggerEnd, mover, other);
    if (b && out.begin_step < 0) out.begin_step = i;
    if (e && out.end_step < 0) out.end_step = i;
    out.begins += b;
    out.ends += e;
    w.clear_events();
  }
  return out;
}

TEST(WorldTriggers, OneBeginAndOneEndPerOverlapWhicheverSideIsTheTrigger) {
  struct Case {
    const char* name;
    bool mover_is_trigger, still_is_trigger;
    Motion still_motion;
  };
  const Case cases[] = {
      {"moving trigger through a static solid", true, false, Motion::Static},
      {"moving solid through a static trigger", false, true, Motion::Static},
      {"moving solid through a kinematic trigger", false, true, Motion::Kinematic},
      {"two triggers", true, true, Motion::Kinematic},
  };
  for (const Case& c : cases) {
    PhysicsWorld w;
    ColliderDesc m = sphere_at({-5, 0, 0}, 0.5f);
    m.trigger = c.mover_is_trigger;
    ColliderDesc s = box_at({0, 0, 0}, {1, 1, 1}, c.still_motion);
    s.trigger = c.still_is_trigger;
    ColliderHandle mover = w.create(m), still = w.create(s);
    Walk walk = walk_through(w, mover, still);
    EXPECT_EQ(walk.begins, 1) << c.name;
    EXPECT_EQ(walk.ends, 1) << c.name;
    // Contact exactly while the sphere (0.5) touches the box (0.5): |x| < 1.
    EXPECT_EQ(walk.begin_step, 41) << c.name;  // x = -0.95
    EXPECT_EQ(walk.end_step, 61) << c.name;    // x = 1.05
  }
}

// Both sides moving in the same steps, whichever was made first: still one begin and one end.
TEST(WorldTriggers, TwoMoversCrossingGiveOneBeginAndOneEnd) {
  for (bool trigger_made_first : {true, false}) {
    SCOPED_TRACE(trigger_made_first ? "trigger made first" : "solid made first");
    PhysicsWorld w;
    ColliderHandle trigger, solid;
    if (trigger_made_first) {
      trigger = w.create(as_trigger(sphere_at({-3, 0, 0})));
      solid = w.create(sphere_at({3, 0, 0}));
    } else {
      solid = w.create(sphere_at({3, 0, 0}));
      trigger = w.create(as_trigger(sphere_at({-3, 0, 0})));
    }
    int begins = 0, ends = 0;
    for (int i = 1; i <= 60; ++i) {
      const float x = -3 + 0.1f * static_cast<float>(i);
      move_to(w, trigger, {x, 0, 0});
      move_to(w, solid, {-x, 0, 0});
      w.step(kDt);
      begins += count_events(w, ContactKind::TriggerBegin, trigger, solid);
      ends += count_events(w, ContactKind::TriggerEnd, trigger, solid);
      w.clear_events();
    }
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
  }
}

TEST(WorldTriggers, APairOfSolidsGivesNoTriggerEvents) {
  PhysicsWorld w;
  ColliderHandle mover = w.create(sphere_at({-5, 0, 0}));
  ColliderHandle wall = w.create(box_at({0, 0, 0}));
  ColliderHandle other_mover = w.create(sphere_at({0, 0, 0}));
  Walk walk = walk_through(w, mover, wall);
  EXPECT_EQ(walk.begins + walk.ends, 0);
  EXPECT_EQ(count_events(w, ContactKind::TriggerBegin, mover, other_mover), 0);
  EXPECT_EQ(w.stats().pairs, 0u);  // plain solids are never even paired
}

TEST(WorldTriggers, OverlappingBoundsWithoutContactStaySilent) {
  PhysicsWorld w;
  ColliderHandle box = w.create(as_trigger(box_at({0, 0, 0}, {2, 2, 2})));
  // A sphere off the box's corner: bounds overlap, shapes are 0.1 apart.
  const float d = 1.0f + (0.5f + 0.1f) / 1.7320508f;
  ColliderHandle ball = w.create(sphere_at({d, d, d}, 0.5f));
  w.step(kDt);
  EXPECT_EQ(w.stats().pairs, 1u);
  EXPECT_EQ(count_events(w, ContactKind::TriggerBegin, box, ball), 0);
  move_to(w, ball, {0.9f + 0.5f, 0, 0});  // now really touching a face
  w.step(kDt);
  EXPECT_EQ(count_events(w, ContactKind::TriggerBegin, box, ball), 1);
}

// Contact is decided on the shapes themselves, for every pairing of shapes: a hundredth of a
// unit apart is silent, a hundredth into each other begins. The cases put the closest points
// on faces, rounded ends, edges and corners, where a rounded or bounds-only test goes wrong.
TEST(WorldTriggers, ContactIsExactForEveryPairOfShapes) {
  const Quat lying_x = Quat::from_euler({0, 0, 90}), lying_z = Quat::from_euler({90, 0, 0});
  const Quat turned = Quat::from_euler({0, 45, 0});
  struct Case {
    const char* name;
    ColliderDesc trigger;
    ColliderDesc other;     // placed at `at(gap)`
    Vec3 (*at)(float gap);  // where `other` is when the shapes are `gap` apart
    Quat other_rotation;
  };
  const Case cases[] = {
      {"sphere, sphere", sphere_at({}, 0.5f, Motion::Static), sphere_at({}),
       [](float g) { return Vec3{1 + g, 0, 0}; }, {}},
      {"sphere, capsule's rounded end", sphere_at({}, 0.5f, Motion::Static), capsule_at({}, 0.5f, 2),
       [](float g) { return Vec3{1.5f + g, 0, 0}; }, lying_x},
      {"capsule, crossing capsule", capsule_at({}, 0.5f, 2, Motion::Static), capsule_at({}, 0.5f, 2),
       [](float g) { return Vec3{1 + g, 0, 0}; }, lying_z},
      {"box corner, sphere", box_at({}), sphere_at({}),
       [](float g) { return Vec3{0.5f, 0.5f, 0.5f} + Vec3{1, 1, 1} * ((0.5f + g) / std::sqrt(3.0f)); }, {}},
      {"box edge, capsule's side", box_at({}), capsule_at({}, 0.5f, 2),
       [](float g) { return Vec3{0.5f, 0.5f, 0} + Vec3{1, 1, 0} * ((0.5f + g) / std::sqrt(2.0f)); }, lying_z},
      {"box face, turned box's edge", box_at({}), box_at({}, {1, 1, 1}, Motion::Kinematic),
       [](float g) { return Vec3{0.5f + std::sqrt(0.5f) + g, 0, 0}; }, turned},
      {"box corner, box corner", box_at({}), box_at({}, {1, 1, 1}, Motion::Kinematic),
       [](float g) { return Vec3{1, 1, 1} * (1 + g / std::sqrt(3.0f)); }, {}},
  };
  for (const Case& c : cases)
    for (float gap : {0.01f, -0.01f}) {
      SCOPED_TRACE(std::string(c.name) + (gap > 0 ? ", apart" : ", overlapping"));
      PhysicsWorld w;
      ColliderHandle trigger = w.create(as_trigger(c.trigger));
      ColliderDesc other = c.other;
      other.pose.position = c.at(gap);
      other.pose.rotation = c.other_rotation;
      ColliderHandle mover = w.create(other);
      w.step(kDt);
      EXPECT_EQ(w.stats().pairs, 1u);  // the bounds overlap either way
      EXPECT_EQ(count_events(w, ContactKind::TriggerBegin, trigger, mover), gap > 0 ? 0 : 1);
    }
}

TEST(WorldTriggers, ACrowdStandingStillInATriggerGetsExactlyOneBeginEach) {
  PhysicsWorld w;
  ColliderHandle zone = w.create(as_trigger(box_at({0, 0, 0}, {10, 2, 10})));
  std::vector<ColliderHandle> crowd;
  for (int i = 0; i < 20; ++i) crowd.push_back(w.create(sphere_at({-4.0f + 0.4f * static_cast<float>(i), 0, 0}, 0.3f)));
  int begins = 0;
  for (int step = 0; step < 10; ++step) {
    w.step(kDt);
    begins += count_events(w, ContactKind::TriggerBegin);
    EXPECT_EQ(count_events(w, ContactKind::TriggerEnd), 0);
    w.clear_events();
  }
  EXPECT_EQ(begins, 20);
  EXPECT_EQ(w.stats().touching_pairs, 20u);
  (void)zone;
}

// A zone that moves on among its visitors keeps one pair with each however many it has (a few
// are looked for in its list one by one, many in a sorted copy), and meets a newcomer once.
TEST(WorldTriggers, AZoneMovingAmongItsVisitorsKeepsOnePairWithEach) {
  for (int visitors : {3, 30}) {
    SCOPED_TRACE(visitors);
    PhysicsWorld w;
    ColliderHandle zone = w.create(as_trigger(sphere_at({0, 0, 0}, 3.0f)));
    for (int i = 0; i < visitors; ++i) {
      const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(visitors);
      w.create(sphere_at({0.5f * std::cos(a), 0, 0.5f * std::sin(a)}, 0.3f, Motion::Static));
    }
    ColliderHandle newcomer = w.create(sphere_at({5, 0, 0}, 0.5f, Motion::Static));
    w.step(kDt);
    ASSERT_EQ(count_events(w, ContactKind::TriggerBegin), visitors);
    w.clear_events();
    int newcomer_begins = 0;
    for (int i = 1; i <= 20; ++i) {  // far past its bounds' margin, every visitor still inside
      move_to(w, zone, {0.1f * static_cast<float>(i), 0, 0});
      w.step(kDt);
      newcomer_begins += count_events(w, ContactKind::TriggerBegin, zone, newcomer);
      EXPECT_EQ(count_events(w, ContactKind::TriggerBegin), count_events(w, ContactKind::TriggerBegin, zone, newcomer));
      EXPECT_EQ(count_events(w, ContactKind::TriggerEnd), 0);
      w.clear_events();
    }
    EXPECT_EQ(newcomer_begins, 1);
    EXPECT_EQ(w.stats().pairs, static_cast<size_t>(visitors) + 1);
    EXPECT_EQ(w.stats().touching_pairs, static_cast<size_t>(visitors) + 1);
  }
}

TEST(WorldTriggers, DestroyingEitherSideDuringAnOverlapEndsItOnce) {
  for (bool destroy_trigger : {true, false}) {
    PhysicsWorld w;
    ColliderHandle trigger = w.create(as_trigger(sphere_at({0, 0, 0}, 1.0f)));
    ColliderHandle solid = w.create(box_at({0.5f, 0, 0}));
    w.step(kDt);
    ASSERT_EQ(count_events(w, ContactKind::TriggerBegin, trigger, solid), 1);
    w.clear_events();
    w.destroy(destroy_trigger ? trigger : solid);
    ASSERT_EQ(w.events().size(), 1u);  // queued at once, before any step
    EXPECT_EQ(w.events()[0].kind, ContactKind::TriggerEnd);
    EXPECT_EQ(count_events(w, ContactKind::TriggerEnd, trigger, solid), 1);
    w.clear_events();
    for (int i = 0; i < 3; ++i) w.step(kDt);
    EXPECT_TRUE(w.events().empty());
    EXPECT_EQ(w.stats().pairs, 0u);
  }
}

// Movers are looked at in the order they took their new poses in (a query takes them all). One
// taken out of the world and put back after that in the same step (as a refresh does) keeps the
// place it had, whichever of the two it is.
TEST(WorldTriggers, AMoverPutBackInTheStepItMovedKeepsItsPlaceInTheEventOrder) {
  for (int put_back : {-1, 0, 1}) {
    SCOPED_TRACE(put_back);
    PhysicsWorld w;
    const Vec3 zone_at[] = {{0, 0, 0}, {10, 0, 0}};
    ColliderHandle zones[2], movers[2];
    for (int i = 0; i < 2; ++i) {
      zones[i] = w.create(as_trigger(box_at(zone_at[i])));
      movers[i] = w.create(sphere_at(zone_at[i] + Vec3{0, 0, 5}));
    }
    w.step(kDt);
    ASSERT_TRUE(w.events().empty());
    for (int i = 0; i < 2; ++i) move_to(w, movers[i], zone_at[i]);
    w.raycast({0, 100, 0}, {0, 1, 0});
    if (put_back >= 0) {
      ColliderHandle& m = movers[put_back];
      w.destroy(m);
      m = w.create(sphere_at(zone_at[put_back]));
    }
    w.step(kDt);
    ASSERT_EQ(w.events().size(), 2u);
    for (int i = 0; i < 2; ++i) {
      const ContactEvent& e = w.events()[static_cast<size_t>(i)];
      EXPECT_EQ(e.kind, ContactKind::TriggerBegin);
      EXPECT_TRUE((e.a == movers[i] && e.b == zones[i]) || (e.a == zones[i] && e.b == movers[i])) << "event " << i;
    }
  }
}

TEST(WorldTriggers, LayersThatStopMeetingEndTheOverlapAndStaySilent) {
  PhysicsWorld w;
  ColliderDesc t = as_trigger(sphere_at({0, 0, 0}, 1.0f));
  t.layer = 2;
  ColliderDesc s = box_at({0.5f, 0, 0}, {1, 1, 1}, Motion::Kinematic);
  s.layer = 5;
  ColliderHandle trigger = w.create(t), solid = w.create(s);
  w.step(kDt);
  EXPECT_EQ(count_events(w, ContactKind::TriggerBegin, trigger, solid), 1);
  w.clear_events();

  w.set_layers_meet(2, 5, false);  // parting the layers ends the overlap
  EXPECT_FALSE(w.layers_meet(5, 2));
  w.step(kDt);
  EXPECT_EQ(count_events(w, ContactKind::TriggerEnd, trigger, solid), 1);
  w.clear_events();
  for (int i = 0; i < 3; ++i) {
    move_to(w, solid, {0.5f + 0.01f * static_cast<float>(i), 0, 0});
    w.step(kDt);
  }
  EXPECT_TRUE(w.events().empty());

  w.set_layers_meet(5, 2, true);
  w.step(kDt);
  EXPECT_EQ(count_events(w, ContactKind::TriggerBegin, trigger, solid), 1);
}

TEST(WorldTriggers, CollidersOfOneGroupNeverMeet) {
  PhysicsWorld w;
  ColliderDesc range = as_trigger(sphere_at({0, 0, 0}, 5.0f));
  range.group = 7;
  ColliderDesc body = sphere_at({0, 0, 0}, 0.5f);
  body.group = 7;
  ColliderHandle a = w.create(range), b = w.create(body);
  ColliderHandle stranger = w.create(sphere_at({1, 0, 0}, 0.5f));
  w.step(kDt);
  EXPECT_EQ(count_events(w, ContactKind::TriggerBegin, a, b), 0);
  EXPECT_EQ(count_events(w, ContactKind::TriggerBegin, a, stranger), 1);
}

}  // namespace
}  // namespace ff

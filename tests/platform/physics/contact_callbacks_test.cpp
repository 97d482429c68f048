// Contacts reaching components through the engine: both sides, once per overlap, and clean
// ends when a collider goes away in the middle of one.
#include <gtest/gtest.h>

#include "tests/platform/physics/physics_test_support.h"

namespace ff::test {
namespace {

using Lines = std::vector<std::string>;

// A static trigger zone and a solid walker that the test moves by hand along x.
struct Walk : PhysicsEngine {
  // Members are built in the order written, after the PhysicsEngine base, so the two objects must
  // stand above the colliders and logs made on them.
  SceneObject& zone = object("Zone", {0, 0, 0});
  SceneObject& walker = object("Walker", {-5, 0, 0});
  Collider& zone_collider = box(zone, {2, 2, 2}, true);
  Collider& walker_collider = sphere(walker, 0.5f);
  ContactLog& zone_log = zone.add_component<ContactLog>();
  ContactLog& walker_log = walker.add_component<ContactLog>();
  Walk() { zone_collider.is_static = true; }
  void go_to(float x) {
    walker.transform().set_position({x, 0, 0});
    steps(1);
  }
};

TEST(ContactCallbacks, BothSidesGetOneBeginAndOneEndPerOverlap) {
  Walk w;
  // A quarter is exact in binary, so the loop visits 41 places from -5 to 5, both ends included
  // and both outside the zone. Many of these steps overlap, yet one begin and one end per side are
  // expected.
  for (float x = -5; x <= 5; x += 0.25f) w.go_to(x);
  EXPECT_EQ(ContactLog::lines(), (Lines{"Zone:begin:Walker", "Walker:begin:Zone", "Zone:end:Walker", "Walker:end:Zone"}));
  ContactLog::lines().clear();
  for (float x = 5; x >= -5; x -= 0.25f) w.go_to(x);  // and back again: a second overlap
  EXPECT_EQ(ContactLog::lines().size(), 4u);
}

TEST(ContactCallbacks, DisabledComponentsAndInactiveObjectsGetNothing) {
  Walk w;
  // Silences the walker's side alone: its collider still works, so the zone must go on hearing
  // about it.
  w.walker_log.set_enabled(false);
  SceneObject& sleeper = w.object("Sleeper", {0, 0, 0});
  w.sphere(sleeper, 0.5f);
  sleeper.add_component<ContactLog>();
  sleeper.set_active(false);
  for (float x = -5; x <= 5; x += 0.25f) w.go_to(x);
  EXPECT_EQ(ContactLog::lines(), (Lines{"Zone:begin:Walker", "Zone:end:Walker"}));
}

TEST(ContactCallbacks, TwoSolidsPassingGiveNothing) {
  PhysicsEngine p;
  SceneObject& a = p.object("A", {-3, 0, 0});
  SceneObject& b = p.object("B", {0, 0, 0});
  p.sphere(a, 0.5f);
  p.box(b);
  a.add_component<ContactLog>();
  b.add_component<ContactLog>();
  // Thirty moves of 0.2 carry A from -3 to about 3, straight through B at 0.
  for (int i = 0; i < 30; ++i) {
    a.transform().translate({0.2f, 0, 0});
    p.steps(1);
  }
  EXPECT_TRUE(ContactLog::lines().empty());
}

TEST(ContactCallbacks, AColliderThatGoesAwayDuringAnOverlapEndsItOnce) {
  struct Case {
    const char* how;
    void (*go)(Walk&);
    Lines expected;
  };
  // Disabling a collider leaves both logs able to listen, so both sides hear the end. Deactivating
  // or destroying an object takes its log along, and the end reaches the other side alone.
  const Case cases[] = {
      {"walker collider disabled", [](Walk& w) { w.walker_collider.set_enabled(false); },
       {"Zone:end:Walker", "Walker:end:Zone"}},
      {"zone collider disabled", [](Walk& w) { w.zone_collider.set_enabled(false); }, {"Zone:end:Walker", "Walker:end:Zone"}},
      {"walker deactivated", [](Walk& w) { w.walker.set_active(false); }, {"Zone:end:Walker"}},
      {"walker destroyed", [](Walk& w) { w.walker.destroy(); }, {"Zone:end:Walker"}},
      {"zone destroyed", [](Walk& w) { w.zone.destroy(); }, {"Walker:end:Zone"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Walk w;
    w.go_to(0);
    ASSERT_EQ(ContactLog::lines().size(), 2u);
    ContactLog::lines().clear();
    c.go(w);
    w.steps(5);  // a destroy happens at the end of the frame; nothing more may follow
    EXPECT_EQ(ContactLog::lines(), c.expected);
  }
}

TEST(ContactCallbacks, DisablingAColliderInsideItsOwnBeginStillBalances) {
  Walk w;
  // Runs while begins are being delivered. go_to makes one step, so the two ends must come within
  // that same step, after both begins.
  w.walker_log.on_begin = [&w](ContactLog&) { w.walker_collider.set_enabled(false); };
  w.go_to(0);
  EXPECT_EQ(ContactLog::lines(), (Lines{"Zone:begin:Walker", "Walker:begin:Zone", "Zone:end:Walker", "Walker:end:Zone"}));
  w.walker_collider.set_enabled(true);  // back in: a new overlap
  ContactLog::lines().clear();
  // Without this the hook would disable the collider again at the new begin, and end lines would
  // follow.
  w.walker_log.on_begin = nullptr;
  w.steps(1);
  EXPECT_EQ(ContactLog::lines(), (Lines{"Zone:begin:Walker", "Walker:begin:Zone"}));
}

TEST(ContactCallbacks, ASceneChangeDeliversNothingAndLeavesTheWorldEmpty) {
  Walk w;
  w.go_to(0);
  ContactLog::lines().clear();
  SceneEntry next;
  next.names = {"next"};
  next.file = w.t.write_scene("next", R"({"objects": [{"name": "Other"}]})");
  w.engine().set_scene_catalog({next});
  // The overlap is still open here. Both of its sides leave with the old scene, so no end is due,
  // and the new scene holds an object without a collider, hence the count of 0.
  w.engine().open_scene("next");
  w.steps(1);
  EXPECT_TRUE(ContactLog::lines().empty());
  EXPECT_EQ(w.physics->world().stats().colliders, 0u);
}

TEST(ContactCallbacks, ChildCollidersOfOneCharacterNeverTouchEachOther) {
  PhysicsEngine p;
  SceneObject& avatar = p.object("Avatar", {0, 1, 0});
  Collider& capsule = avatar.add_component<Collider>();
  capsule.shape = ColliderShape::Capsule;
  p.sphere(avatar, 5.0f, true);  // the avatar's range
  avatar.add_component<CharacterBody>();
  avatar.add_component<ContactLog>();
  // Sits at the avatar's own position, inside its capsule and its range; were a child not left
  // out, Avatar:begin:Body would be logged. The enemy, 3 away and within the radius of 5, is
  // reported.
  SceneObject& body = p.object("Body", {0, 1, 0}, &avatar);
  p.box(body);
  SceneObject& enemy = p.object("Enemy", {3, 1, 0});
  p.box(enemy);
  p.steps(1);
  EXPECT_EQ(ContactLog::lines(), (Lines{"Avatar:begin:Enemy"}));
}

TEST(ContactCallbacks, TheModuleCanGoBeforeTheEngine) {
  auto t = std::make_unique<TestEngine>();
  auto physics = install_physics(t->engine);
  SceneObject& a = t->engine.create_object("A");
  a.add_component<Collider>().is_trigger = true;
  SceneObject& b = t->engine.create_object("B");
  b.add_component<Collider>();
  t->engine.step(0.02f);
  // Both objects are left where they were created, so the trigger and the solid overlap from the
  // first step and the module goes away with a live pair.
  EXPECT_EQ(physics->world().stats().touching_pairs, 1u);
  physics.reset();
  EXPECT_EQ(t->engine.find_service<Physics>(), nullptr);
  a.destroy();
  t->engine.step(0.02f);  // colliders let go of: nothing to reach
  t.reset();
}

}  // namespace
}  // namespace ff::test

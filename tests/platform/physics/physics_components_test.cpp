// The physics components in an engine: character moves, rigid bodies and their collisions,
// the Physics service's casts, and colliders in scene data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/platform/physics/physics_test_support.h"

namespace ff::test {
namespace {

TEST(CharacterBodies, MoveTheirObjectExactlyAndStopAtWalls) {
  PhysicsEngine p;
  SceneObject& avatar = p.object("Avatar", {0.5f, 1, -2});
  Collider& capsule = avatar.add_component<Collider>();
  capsule.shape = ColliderShape::Capsule;
  CharacterBody& body = avatar.add_component<CharacterBody>();
  SceneObject& wall = p.object("Wall", {5, 1, 0});
  p.box(wall, {0.2f, 4, 40}).is_static = true;  // near face at x = 4.9

  const Vec3 step{0.4f, 0, 0.1f};
  Vec3 before = avatar.transform().position();
  MoveResult r = body.move(step);
  EXPECT_FALSE(r.blocked);
  EXPECT_EQ(avatar.transform().position(), before + step);
  for (int i = 0; i < 100; ++i) {
    body.move(step);
    p.steps(1);
    ASSERT_LE(avatar.transform().position().x, 4.4f + 1e-4f);
  }
  EXPECT_TRUE(body.last_move().blocked);
  EXPECT_GT(avatar.transform().position().z, 7.0f);  // it kept sliding along the wall
}

TEST(CharacterBodies, WithoutASolidColliderMovingIsAContractError) {
  PhysicsEngine p;
  SceneObject& o = p.object("Lonely", {0, 0, 0});
  p.sphere(o, 1, true);  // a trigger is no shape to move with
  CharacterBody& body = o.add_component<CharacterBody>();
  EXPECT_THROW(body.move({1, 0, 0}), ContractError);
}

// A bullet (small sphere with a rigid body) fired at 200 units/s at an enemy's thin box.
struct Shot : PhysicsEngine {
  SceneObject& enemy = object("Enemy", {0, 0, 20});
  SceneObject& bullet = object("Bullet", {0, 0, 0});
  Shot() {
    box(enemy, {4, 4, 0.1f});
    enemy.add_component<ContactLog>();
    sphere(bullet, 0.1f);
    RigidBody& rb = bullet.add_component<RigidBody>();
    rb.mass = 0.05f;
    rb.use_gravity = false;
    rb.start_velocity = {0, 0, 200};  // along the bullet's own forward axis
    bullet.add_component<ContactLog>();
  }
};

TEST(RigidBodies, AFastBulletGivesOneCollisionBeginOnBothSidesWithAContactPoint) {
  Shot s;
  s.steps(20);
  EXPECT_EQ(ContactLog::count("Bullet:collision:Enemy"), 1);
  EXPECT_EQ(ContactLog::count("Enemy:collision:Bullet"), 1);
  const auto& seen = s.bullet.get_component<ContactLog>()->collisions;
  ASSERT_EQ(seen.size(), 1u);
  ASSERT_FALSE(seen[0].contacts.empty());
  EXPECT_NEAR(seen[0].contacts[0].point.z, 19.95f, 0.1f);
  EXPECT_NEAR(seen[0].contacts[0].normal.z, -1.0f, 0.01f);  // from the enemy toward the bullet
  EXPECT_GT(seen[0].relative_velocity.z, 0.0f);
  EXPECT_LT(s.bullet.transform().position().z, 20.05f);
  const auto& felt = s.enemy.get_component<ContactLog>()->collisions;
  ASSERT_EQ(felt.size(), 1u);
  EXPECT_NEAR(felt[0].contacts[0].normal.z, 1.0f, 0.01f);
}

TEST(RigidBodies, ABulletThatRemovesItselfOnImpactIsGoneAndReportsOnce) {
  Shot s;
  s.bullet.get_component<ContactLog>()->on_begin = [](ContactLog& log) { log.object().destroy(); };
  s.steps(30);
  EXPECT_EQ(ContactLog::count("Bullet:collision:Enemy"), 1);
  EXPECT_EQ(s.engine().find("Bullet"), nullptr);
  EXPECT_EQ(s.physics->world().stats().dynamic_bodies, 0u);
}

TEST(RigidBodies, FollowGravityAndAForceAtAPoint) {
  PhysicsEngine p;
  SceneObject& crate = p.object("Crate", {0, 5, 0});
  p.box(crate);
  RigidBody& rb = crate.add_component<RigidBody>();
  p.steps(25);  // half a second of falling
  EXPECT_NEAR(crate.transform().position().y, 5.0f - 0.5f * 9.81f * 0.25f, 0.1f);
  rb.use_gravity = false;
  p.service().set_gravity({0, 0, 0});
  rb.set_velocity({0, 0, 0});
  rb.add_force({0, 0, 50}, crate.transform().position() + Vec3{0.5f, 0, 0});
  p.steps(1);
  EXPECT_NEAR(rb.velocity().z, 50.0f * 0.02f, 1e-3f);
  EXPECT_NE(crate.transform().rotation(), Quat::identity());  // pushed off-centre, it turns

  rb.is_kinematic = true;
  crate.get_component<Collider>()->apply_changes();
  rb.add_force({0, 0, 50});  // a kinematic body is not pushed
  Vec3 at = crate.transform().position();
  p.steps(5);
  EXPECT_EQ(crate.transform().position(), at);
}

TEST(RigidBodies, ABodysObjectTakesExactlyTheRotationTheWorldReportsEveryStep) {
  // The write-back passes over a rotation that comes back with the same bits on an object left
  // alone since; whatever happens in flight, the object must hold what setting the world's
  // rotation would give it, bit for bit.
  // The last case turns a carried body and its carrier half a turn each: the world rotation
  // they make is the same turn (-1 for 1), so the body comes back with the very bits it had,
  // though its object's own rotation has changed.
  enum class InFlight { Nothing, SpunByAnImpulse, TurnedByTheGame, HungUnderATurnedParent, TurnedHalfWithItsCarrier };
  for (InFlight event : {InFlight::Nothing, InFlight::SpunByAnImpulse, InFlight::TurnedByTheGame,
                         InFlight::HungUnderATurnedParent, InFlight::TurnedHalfWithItsCarrier}) {
    SCOPED_TRACE(static_cast<int>(event));
    PhysicsEngine p;
    SceneObject& holder = p.object("Holder", {1, 0, 2});
    holder.transform().set_rotation(Quat::from_euler({0, 30, 0}));
    SceneObject& carrier = p.object("Carrier", {0, 0, 0});
    const Quat half_turn{0, 1, 0, 0};
    SceneObject& bullet = p.object("Bullet", {0, 0, 0}, event == InFlight::TurnedHalfWithItsCarrier ? &carrier : nullptr);
    Collider& collider = p.sphere(bullet, 0.15f);
    RigidBody& rb = bullet.add_component<RigidBody>();
    rb.mass = 0.05f;
    rb.use_gravity = false;
    rb.start_velocity = {0, 0, 5};
    for (int step = 0; step < 12; ++step) {
      if (step == 4) switch (event) {
          case InFlight::Nothing: break;
          case InFlight::SpunByAnImpulse:
            rb.add_impulse({0.01f, 0, 0}, bullet.transform().position() + Vec3{0, 0.1f, 0});
            break;
          case InFlight::TurnedByTheGame: bullet.transform().set_rotation(Quat::from_euler({0, 40, 0})); break;
          case InFlight::HungUnderATurnedParent: bullet.set_parent(&holder, true); break;
          case InFlight::TurnedHalfWithItsCarrier:
            carrier.transform().set_local_rotation(half_turn);
            bullet.transform().set_local_rotation(half_turn);
            break;
        }
      p.steps(1);
      SceneObject& probe = p.engine().create_object("Probe", bullet.parent());
      probe.transform().set_rotation(p.physics->world().pose(collider.handle()).rotation);
      const Quat want = probe.transform().local_rotation(), got = bullet.transform().local_rotation();
      ASSERT_EQ(std::memcmp(&want, &got, sizeof(Quat)), 0) << "step " << step;
    }
  }
}

TEST(PhysicsQueries, RaycastReportsColliderObjectAndBody) {
  PhysicsEngine p;
  SceneObject& target = p.object("Target", {0, 0, 10});
  p.box(target);
  target.add_component<RigidBody>().use_gravity = false;
  SceneObject& screen = p.object("Screen", {0, 0, 5});
  p.box(screen, {4, 4, 0.1f}, true);
  auto hit = p.service().raycast({0, 0, 0}, {0, 0, 1}, 100);  // same frame: queries see new colliders
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, &target);
  EXPECT_EQ(hit->collider, target.get_component<Collider>());
  EXPECT_EQ(hit->body, target.get_component<RigidBody>());
  EXPECT_NEAR(hit->distance, 9.5f, 1e-3f);
  auto trigger = p.service().raycast({0, 0, 0}, {0, 0, 1}, 100, kAllLayers, QueryTriggers::Include);
  ASSERT_TRUE(trigger);
  EXPECT_EQ(trigger->object, &screen);
  EXPECT_FALSE(p.service().raycast({0, 0, 0}, {0, 0, 1}, 9));

  target.set_layer(4);  // a new layer is taken at the next step
  p.steps(1);
  EXPECT_FALSE(p.service().raycast({0, 0, 0}, {0, 0, 1}, 100, ~layer_bit(4)));
  target.get_component<Collider>()->set_enabled(false);
  EXPECT_FALSE(p.service().raycast({0, 0, 0}, {0, 0, 1}, 100));
}

TEST(PhysicsQueries, MovedObjectsAreSeenAfterTheNextStep) {
  PhysicsEngine p;
  SceneObject& item = p.object("Item", {0, 0, 10});
  p.box(item);
  p.steps(1);
  item.transform().set_position({0, 0, 30});
  EXPECT_NEAR(p.service().raycast({0, 0, 0}, {0, 0, 1})->distance, 9.5f, 1e-3f);
  p.service().sync_transforms();
  EXPECT_NEAR(p.service().raycast({0, 0, 0}, {0, 0, 1})->distance, 29.5f, 1e-3f);
}

TEST(PhysicsQueries, RaycastTwoDFindsWhatIsUnderOrBelowThePointer) {
  PhysicsEngine p;
  SceneObject& low = p.object("Low", {2, -10, 0});
  low.add_component<Collider2D>().size = {4, 1};
  SceneObject& ball = p.object("Ball", {0, 3, 0});
  Collider2D& circle = ball.add_component<Collider2D>();
  circle.shape = Collider2DShape::Circle;
  circle.radius = 1;
  struct Case {
    Vec2 from;
    const char* hit;
    float distance;
  };
  const Case cases[] = {
      {{0, 3.5f}, "Ball", 0},     // under the pointer
      {{0, 100}, "Ball", 96},     // far above, no length limit
      {{1.5f, 3}, "Low", 12.5f},  // beside the ball: the low box far below
      {{10, 0}, nullptr, 0},      // nothing below
  };
  for (const Case& c : cases) {
    auto hit = p.service().raycast_2d(c.from, {0, -1});
    if (!c.hit) {
      EXPECT_FALSE(hit) << c.from.x;
      continue;
    }
    ASSERT_TRUE(hit) << c.hit;
    EXPECT_EQ(hit->object->name(), c.hit);
    EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
    EXPECT_EQ(hit->object_position, hit->object->transform().position());
  }
  ball.transform().set_position({20, 3, 0});  // 2D casts see objects where they are now
  EXPECT_EQ(p.service().raycast_2d({20, 50}, {0, -1})->object, &ball);
}

TEST(PhysicsSceneData, CollidersLoadFromScenesAndBadValuesAreNamed) {
  PhysicsEngine p;
  SceneObject& root = p.t.load_scene(R"({"objects": [
    {"name": "Wall", "position": [0, 0, 8], "components": [{"type": "Collider", "size": [2, 2, 2], "is_static": true}]},
    {"name": "Ball", "position": [0, 0, 4], "layer": 3,
     "components": [{"type": "Collider", "shape": "Sphere", "radius": 0.5, "is_trigger": true}]}]})");
  EXPECT_EQ(root.name(), "Wall");
  EXPECT_NEAR(p.service().raycast({0, 0, 0}, {0, 0, 1})->distance, 7.0f, 1e-3f);
  EXPECT_EQ(p.service().raycast({0, 0, 0}, {0, 0, 1}, 100, kAllLayers, QueryTriggers::Include)->object->name(), "Ball");

  auto problems = p.t.problems_of(R"({"objects": [
    {"name": "A", "components": [{"type": "Collider", "size": [1, 0, 1]}]},
    {"name": "B", "components": [{"type": "RigidBody"}]}]})");
  ASSERT_EQ(problems.size(), 2u);
  std::sort(problems.begin(), problems.end(), [](const LoadProblem& a, const LoadProblem& b) { return a.place < b.place; });
  EXPECT_EQ(problems[0].place, "/objects/0/components/0/size");
  EXPECT_EQ(problems[1].place, "/objects/1/components/0");
  EXPECT_NE(problems[1].message.find("needs a solid"), std::string::npos) << problems[1].message;
}

TEST(PhysicsSceneData, TheSceneSaysWhichLayersNeverMeetAndTheNextSceneStartsOver) {
  PhysicsEngine p;
  // Two crowd members on layer 9 overlapping each other and an avatar on layer 0.
  p.t.load_scene(R"({"physics": {"layers_that_never_meet": [[9, 9]]}, "objects": [
    {"name": "A", "layer": 9,
     "components": [{"type": "Collider", "shape": "Sphere", "radius": 1, "is_trigger": true},
                    {"type": "Collider", "shape": "Sphere", "radius": 0.5}, {"type": "ContactLog"}]},
    {"name": "B", "layer": 9, "position": [1, 0, 0],
     "components": [{"type": "Collider", "shape": "Sphere", "radius": 1, "is_trigger": true},
                    {"type": "Collider", "shape": "Sphere", "radius": 0.5}, {"type": "ContactLog"}]},
    {"name": "P", "position": [0.5, 0, 0], "components": [{"type": "Collider", "shape": "Sphere", "radius": 0.5},
                                                           {"type": "ContactLog"}]}]})");
  p.steps(1);
  EXPECT_EQ(ContactLog::count("A:begin:P"), 1);
  EXPECT_EQ(ContactLog::count("B:begin:P"), 1);
  EXPECT_EQ(ContactLog::count("A:begin:B") + ContactLog::count("B:begin:A"), 0);
  EXPECT_FALSE(p.service().layers_meet(9, 9));
  EXPECT_TRUE(p.service().layers_meet(9, 0));

  p.t.load_scene(R"({"objects": [{"name": "Other"}]})", "next");
  EXPECT_TRUE(p.service().layers_meet(9, 9)) << "a scene without the rule has every layer meet";

  TestEngine bare;
  bare.load_scene(R"({"physics": {"layers_that_never_meet": [[2, 5]]}, "objects": [{"name": "Other"}]})");
  auto later = install_physics(bare.engine);
  EXPECT_FALSE(later->physics().layers_meet(5, 2)) << "a module installed after the load takes the open scene's rule";
}

}  // namespace
}  // namespace ff::test

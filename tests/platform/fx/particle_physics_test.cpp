// Particles against the real physics world: walls made of colliders.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "platform/fx/particle_system.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "tests/support/modules_fixture.h"

namespace ff {
namespace {

// Sits on the same object as the ParticleSystem and asks it for the struck points during the
// notification. The points list is refilled on each call, while all_points keeps growing for the
// checks at the end.
class Receiver final : public Component {
 public:
  FF_COMPONENT(Receiver)
  static void describe(TypeBuilder<Receiver>&) {}
  struct Call {
    uint64_t frame;
    std::string other;
    size_t points;
  };
  std::vector<Call> calls;
  std::vector<Vec3> points, all_points;
  void on_particle_hit(SceneObject& other) override {
    object().get_component<ParticleSystem>()->collision_points(other, points);
    calls.push_back({engine().frame_count(), other.name(), points.size()});
    all_points.insert(all_points.end(), points.begin(), points.end());
  }
};

class ParticlePhysicsTest : public ::testing::Test {
 protected:
  ParticlePhysicsTest() {
    // Two panels whose faces lie in the plane x = 5: one above y = 0, one below.
    wall("Upper", {5.5f, 2.5f, 0});
    wall("Lower", {5.5f, -2.5f, 0});
    SceneObject& trigger = t.engine.create_object("Range");  // triggers never stop particles
    trigger.transform().set_position({3, 0, 0});
    // This box spans x from 2.5 to 3.5, between the gun and the walls, so the stream has to cross
    // it.
    Collider& tc = trigger.add_component<Collider>();
    tc.size = {1, 20, 20};
    tc.is_trigger = true;
    tc.apply_changes();
  }
  void wall(const char* name, Vec3 at) {
    SceneObject& o = t.engine.create_object(name);
    o.transform().set_position(at);
    Collider& c = o.add_component<Collider>();
    // Centred at x = 5.5 and 1 thick, the box has its near face at x = 5. Its height of 5 around y
    // = 2.5 or -2.5 makes the panels meet at y = 0, and z runs from -5 to 5.
    c.size = {1, 5, 10};
    c.is_static = true;
    // Called after the position, size and static flag are set, so the physics world takes in the
    // finished wall.
    c.apply_changes();
  }
  test::ModulesEngine t;
  // Members are built before the constructor body runs, so physics is installed before the walls
  // are made. Declared after the engine, it is also destroyed before it.
  std::unique_ptr<PhysicsSystem> physics = install_physics(t.engine);
};

TEST_F(ParticlePhysicsTest, ParticlesStrikingAWallReportPointsOnItOncePerObjectPerStep) {
  SceneObject& gun = t.engine.create_object("Stream");
  // Kept inactive while it is set up, so emission starts with these settings and with the receiver
  // in place.
  gun.set_active(false);
  gun.transform().set_euler({0, 90, 0});  // forward = +x
  ParticleSystem& p = gun.add_component<ParticleSystem>();
  p.collide = true;
  p.speed = 20;
  p.lifetime = 3;
  p.emission_rate = 0;
  // With a rate of 0 and no looping, the burst is the sole source, which makes the total of 60
  // below exact.
  p.burst = 60;
  // A particle 20 degrees off the axis meets x = 5 about 5 * tan(20) = 1.8 units from the centre,
  // well inside the panels.
  p.spread = 20;
  p.looping = false;
  p.duration = 0.1f;
  Receiver& rec = gun.add_component<Receiver>();
  gun.set_active(true);
  // Half a second at speed 20 is 10 units of travel, enough to reach the walls at any of these
  // angles.
  t.run_frames(30, 1.0f / 60);

  ASSERT_FALSE(rec.calls.empty());
  size_t total = 0;
  bool upper = false, lower = false;
  for (size_t i = 0; i < rec.calls.size(); ++i) {
    EXPECT_GT(rec.calls[i].points, 0u);
    total += rec.calls[i].points;
    (rec.calls[i].other == "Upper" ? upper : lower) = true;
    EXPECT_TRUE(rec.calls[i].other == "Upper" || rec.calls[i].other == "Lower") << rec.calls[i].other;
    // Compares with the earlier calls: the same object may be reported again in a later frame but
    // not twice in one.
    for (size_t j = 0; j < i; ++j)
      EXPECT_FALSE(rec.calls[j].frame == rec.calls[i].frame && rec.calls[j].other == rec.calls[i].other)
          << "two notifications for " << rec.calls[i].other << " in frame " << rec.calls[i].frame;
  }
  EXPECT_TRUE(upper && lower);
  EXPECT_EQ(total, 60u) << "each particle strikes once and dies";
  for (Vec3 pt : rec.all_points) {
    // Reported points lie on the wall's face, not at the particle's centre.
    EXPECT_NEAR(pt.x, 5.0f, 1e-3f);
    EXPECT_LE(std::abs(pt.y), 5.0f + 1e-3f);
    EXPECT_LE(std::abs(pt.z), 5.0f + 1e-3f);
  }
  EXPECT_EQ(p.particle_count(), 0u);
}

TEST_F(ParticlePhysicsTest, ParticlesOnlyStrikeTheLayersTheyAreSetFor) {
  t.engine.find("Upper")->set_layer(3);
  t.engine.find("Lower")->set_layer(3);
  // The layer was changed after the collider was set up, so the change has to be applied again.
  t.engine.find("Upper")->get_component<Collider>()->apply_changes();
  t.engine.find("Lower")->get_component<Collider>()->apply_changes();
  SceneObject& gun = t.engine.create_object("Stream");
  gun.transform().set_euler({0, 90, 0});
  ParticleSystem& p = gun.add_component<ParticleSystem>();
  p.collide = true;
  // Has every bit set except the one for layer 3, where both panels now are.
  p.collision_layers = ~(1 << 3);
  p.speed = 20;
  p.lifetime = 1;
  Receiver& rec = gun.add_component<Receiver>();
  t.run_frames(30, 1.0f / 60);
  EXPECT_TRUE(rec.calls.empty());
  // Shows that particles were in flight, so the empty call list does not come from a gun that
  // never fired.
  EXPECT_GT(p.particle_count(), 0u);
}

}  // namespace
}  // namespace ff

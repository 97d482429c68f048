#include "platform/fx/particle_system.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "platform/fx/particle_collision.h"
#include "tests/support/log_capture.h"
#include "tests/support/modules_fixture.h"

namespace ff {
namespace {

// Two wall panels in the plane x = 5: one above y = 0, one below.
class FakeWalls final : public ParticleCollisionQuery {
 public:
  // Ids of the two panel objects, filled in by the fixture; the geometry itself lives in
  // cast_particle.
  ObjectId upper, lower;
  int queries = 0;
  bool cast_particle(Vec3 from, Vec3 to, float radius, uint32_t, ParticleHit& hit) override {
    ++queries;
    // A particle touches the wall when its surface does, so its centre stops one radius short of x
    // = 5.
    const float plane = 5 - radius;
    // Accepts crossings from the left only. It also ensures to.x is greater than from.x, so the
    // division below cannot be by zero.
    if (!(from.x < plane && to.x >= plane)) return false;
    // Share of the step covered before contact: with radius 0.5, going from x = 4 to 6 meets the
    // plane at 4.5, so f is 0.25.
    float f = (plane - from.x) / (to.x - from.x);
    Vec3 centre = from + (to - from) * f;
    // The contact lies on the face at x = 5, while the centre is still a radius away.
    hit.point = {5, centre.y, centre.z};
    hit.normal = {-1, 0, 0};
    hit.fraction = f;
    // A height of exactly 0 belongs to the upper panel, which the tests with a straight stream
    // rely on.
    hit.object = centre.y >= 0 ? upper : lower;
    return true;
  }
};

// Records the notifications and also checks that the system writes into the list it is given
// instead of replacing its buffer.
class HitRecorder final : public Component {
 public:
  FF_COMPONENT(HitRecorder)
  static void describe(TypeBuilder<HitRecorder>&) {}
  struct Call {
    uint64_t frame;
    std::string other;
    std::vector<Vec3> points;
  };
  std::vector<Call> calls;
  std::vector<Vec3> points;  // caller-owned, filled in place
  const Vec3* storage = nullptr;
  void on_create() override {
    // 256 is more than the largest burst used with this recorder, 40, so the list has no reason to
    // grow and its address can be compared later.
    points.reserve(256);
    storage = points.data();
  }
  void on_particle_hit(SceneObject& other) override {
    object().get_component<ParticleSystem>()->collision_points(other, points);
    EXPECT_EQ(points.data(), storage) << "filling the caller's list reallocated it";
    // Stores a copy of the points, since the next notification overwrites the shared list.
    calls.push_back({engine().frame_count(), other.name(), points});
  }
};

class ParticleTest : public ::testing::Test {
 protected:
  ParticleTest() {
    // The panels are plain objects without colliders; they exist so that hits have an id to name
    // and an object to pass on.
    walls.upper = t.engine.create_object("Upper").id();
    walls.lower = t.engine.create_object("Lower").id();
    t.engine.provide<ParticleCollisionQuery>(walls);
  }
  // A system at the origin shooting along +x.
  ParticleSystem& make_system(std::string name = "Gun", SceneObject* parent = nullptr) {
    SceneObject& o = t.engine.create_object(std::move(name), parent);
    // A quarter turn about y points the forward axis along +x.
    o.transform().set_euler({0, 90, 0});
    ParticleSystem& p = o.add_component<ParticleSystem>();
    return p;
  }
  // A system that throws one burst of `burst` colliding particles at `speed` towards the walls
  // once played (the rest of its settings are the test's own).
  ParticleSystem& wall_burst(int burst, float speed) {
    ParticleSystem& p = make_system();
    // A new system is already emitting, so it is stopped before the settings change; a later
    // play() then counts as a fresh start and queues the burst.
    p.stop_emitting();
    p.collide = true;
    p.speed = speed;
    p.emission_rate = 0;
    p.burst = burst;
    return p;
  }
  test::ModulesEngine t;
  FakeWalls walls;
};

TEST_F(ParticleTest, ParticlesFlyAlongTheForwardAxisAndDieAtTheirLifetime) {
  ParticleSystem& p = make_system();
  ASSERT_NEAR(p.transform().forward().x, 1, 1e-5f);
  p.stop_emitting();
  p.speed = 10;
  p.lifetime = 0.5f;
  p.burst = 3;
  p.emission_rate = 0;
  p.play();
  t.run_frames(1, 0.1f);  // emitted at the origin
  // Stops further emission but leaves the three particles flying.
  p.stop_emitting();
  ASSERT_EQ(p.particle_count(), 3u);
  t.run_frames(1, 0.1f);
  // One step of 0.1 s at speed 10 is 1 unit.
  EXPECT_NEAR(p.particles()[0].position.x, 1.0f, 1e-5f);
  p.transform().set_position({0, 50, 0});  // moving the emitter leaves particles in flight alone
  t.run_frames(1, 0.1f);
  EXPECT_NEAR(p.particles()[0].position.x, 2.0f, 1e-5f);
  EXPECT_NEAR(p.particles()[0].position.y, 0.0f, 1e-5f);
  // Brings the time since emission to 0.6 s, past the lifetime of 0.5.
  t.run_frames(4, 0.1f);
  EXPECT_EQ(p.particle_count(), 0u);
  EXPECT_FALSE(p.is_playing());
}

TEST_F(ParticleTest, StrikingAWallNotifiesOncePerObjectPerStepWithThePointsOnIt) {
  ParticleSystem& p = wall_burst(40, 10);
  HitRecorder& rec = p.object().add_component<HitRecorder>();
  p.lifetime = 5;
  p.spread = 30;  // spreads the stream over both panels
  p.max_particles = 100;
  p.play();
  // Two seconds are plenty: even at 30 degrees off the axis, 5 units at speed 10 take about 0.58
  // s. The lifetime of 5 s rules out death by age.
  t.run_frames(40, 0.05f);

  ASSERT_FALSE(rec.calls.empty());
  size_t total_points = 0;
  for (size_t i = 0; i < rec.calls.size(); ++i) {
    const auto& c = rec.calls[i];
    ASSERT_FALSE(c.points.empty()) << "a notification without points";
    for (Vec3 pt : c.points) {
      EXPECT_FLOAT_EQ(pt.x, 5.0f);
      // Uses the same >= 0 rule as FakeWalls, so a point at height 0 counts as upper in both
      // places.
      EXPECT_EQ(pt.y >= 0, c.other == "Upper") << "a point reported on the wrong panel";
    }
    // Looks for an earlier call with the same frame and object, which would mean that hits were
    // not gathered per step.
    for (size_t j = 0; j < i; ++j)
      EXPECT_FALSE(rec.calls[j].frame == c.frame && rec.calls[j].other == c.other) << "two notifications for one object in one step";
    total_points += c.points.size();
  }
  EXPECT_EQ(total_points, 40u) << "every particle struck once and died (kill_on_hit)";
  bool upper = false, lower = false;
  for (const auto& c : rec.calls) (c.other == "Upper" ? upper : lower) = true;
  EXPECT_TRUE(upper && lower);
  EXPECT_EQ(p.particle_count(), 0u);
}

TEST_F(ParticleTest, ManyParticlesHittingTogetherGiveOneNotification) {
  ParticleSystem& p = wall_burst(25, 10);
  HitRecorder& rec = p.object().add_component<HitRecorder>();
  p.play();
  t.run_frames(20, 0.05f);
  // The burst leaves together on one straight path, so its 25 hits fall in the same step at height
  // 0, on the upper panel.
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0].other, "Upper");
  EXPECT_EQ(rec.calls[0].points.size(), 25u);
}

TEST_F(ParticleTest, CollisionPointsReplaceTheListAndNameOnlyTheGivenObject) {
  ParticleSystem& p = wall_burst(4, 100);
  p.play();
  // The first frame emits; in the second, speed 100 over 0.05 s covers 5 units and reaches the
  // wall.
  t.run_frames(2, 0.05f);
  ASSERT_EQ(p.struck_objects().size(), 1u);
  // Starts with a stale entry to show that the call replaces the contents instead of adding to
  // them.
  std::vector<Vec3> out{{9, 9, 9}};
  EXPECT_EQ(p.collision_points(*object_table::find(walls.upper), out), 4u);
  EXPECT_EQ(out.size(), 4u);
  // An object that was not struck gives 0 and also empties the list.
  EXPECT_EQ(p.collision_points(*object_table::find(walls.lower), out), 0u);
  EXPECT_TRUE(out.empty());
}

TEST_F(ParticleTest, BouncingParticlesSurviveTheirHits) {
  ParticleSystem& p = wall_burst(1, 10);
  p.kill_on_hit = false;
  p.bounce = 0.5f;
  p.lifetime = 10;
  p.play();
  // Eleven moving steps of 0.5 units are 5.5 in total, enough to meet the wall and turn back.
  t.run_frames(12, 0.05f);
  ASSERT_EQ(p.particle_count(), 1u);
  EXPECT_LT(p.particles()[0].position.x, 5.0f);
  // The speed of 10 is reversed and scaled by the bounce of 0.5.
  EXPECT_NEAR(p.particles()[0].velocity.x, -5.0f, 1e-4f);
}

TEST_F(ParticleTest, EmissionRateDurationAndCap) {
  ParticleSystem& p = make_system();
  p.stop_emitting();
  p.clear();
  p.emission_rate = 30;
  p.lifetime = 100;
  p.looping = false;
  p.duration = 0.5f;
  p.play();
  t.run_frames(60, 1.0f / 60);
  // 30 per second for 0.5 s is 15; the tolerance of one allows for how the rate falls on whole
  // frames.
  EXPECT_NEAR(static_cast<double>(p.particle_count()), 15.0, 1.0);
  EXPECT_FALSE(p.is_emitting());
  // Emission is over, but particles that live 100 s keep the system playing.
  EXPECT_TRUE(p.is_playing());

  p.looping = true;
  p.max_particles = 20;
  p.play();
  t.run_frames(60, 1.0f / 60);
  // About 15 particles are still alive and another second would add 30, so the cap counts those
  // already in flight.
  EXPECT_EQ(p.particle_count(), 20u);
}

TEST_F(ParticleTest, PlayAndStopReachChildSystems) {
  ParticleSystem& parent = make_system("Parent");
  ParticleSystem& child = make_system("Child", &parent.object());
  ParticleSystem& grandchild = make_system("Grandchild", &child.object());
  for (ParticleSystem* s : {&parent, &child, &grandchild}) {
    // False limits the call to this one system; the loop reaches the others itself.
    s->stop_emitting(false);
    s->emission_rate = 0;
    s->lifetime = 0.2f;
  }
  // Only the grandchild has particles to throw, so whatever the parent later reports as playing
  // comes from two levels down.
  grandchild.burst = 2;
  EXPECT_FALSE(parent.is_playing());
  parent.play();
  EXPECT_TRUE(child.is_emitting());
  EXPECT_TRUE(grandchild.is_emitting());
  parent.stop_emitting();
  EXPECT_FALSE(grandchild.is_emitting());
  t.run_frames(1, 0.05f);  // the burst was queued by play and is dropped by the stop
  EXPECT_FALSE(parent.is_playing());

  parent.play();
  t.run_frames(1, 0.05f);
  parent.stop_emitting();
  // Asked about itself alone the parent is finished; the default question includes its
  // descendants.
  EXPECT_FALSE(parent.is_playing(false));
  EXPECT_TRUE(parent.is_playing()) << "a child's particles still in flight count";
  // 0.25 s outlasts the lifetime of 0.2.
  t.run_frames(5, 0.05f);
  EXPECT_FALSE(parent.is_playing());
  // False starts the parent without its children.
  parent.play(false);
  EXPECT_FALSE(child.is_emitting());
}

TEST_F(ParticleTest, PlayWhileEmittingKeepsTheStream) {
  ParticleSystem& p = make_system();
  p.stop_emitting();
  p.emission_rate = 0;
  p.burst = 5;
  p.lifetime = 100;
  p.play();
  t.run_frames(1, 0.05f);
  p.play();  // already emitting: no second burst
  t.run_frames(1, 0.05f);
  // A restart would have queued another burst and left 10.
  EXPECT_EQ(p.particle_count(), 5u);
}

TEST_F(ParticleTest, AQuietSystemClearsItsLastHitsAndComesBackWhenPlayed) {
  // With nothing in flight and nothing to emit the system is no longer stepped, so what it
  // holds then must be what one more step would leave, and play() must bring it back.
  ParticleSystem& p = wall_burst(4, 100);
  p.looping = false;
  p.duration = 0.05f;  // one step of emission: the burst
  p.play();
  // The burst appears in the first frame and dies on the wall in the second, so the hits can still
  // be read here.
  t.run_frames(2, 0.05f);
  ASSERT_EQ(p.struck_objects().size(), 1u);
  ASSERT_EQ(p.particle_count(), 0u) << "every particle died on the wall";
  ASSERT_FALSE(p.is_playing());
  // One more frame clears the hits of the last step, even though nothing is left to move.
  t.run_frames(1, 0.05f);
  EXPECT_TRUE(p.collisions().empty());
  EXPECT_TRUE(p.struck_objects().empty());
  // Idle frames let the system rest for a while before play() has to wake it.
  t.run_frames(10, 0.05f);
  // Wakes the system twice: once by play() alone, and once by a play() made while inactive, which
  // must take effect when the object is switched on.
  for (bool through_inactive : {false, true}) {
    SCOPED_TRACE(through_inactive);
    if (through_inactive) p.object().set_active(false);
    p.play();
    if (through_inactive) {
      t.run_frames(3, 0.05f);
      EXPECT_EQ(p.particle_count(), 0u) << "an inactive system is not advanced";
      p.object().set_active(true);
    }
    t.run_frames(1, 0.05f);
    EXPECT_EQ(p.particle_count(), 4u);
    t.run_frames(1, 0.05f);
    EXPECT_EQ(p.collisions().size(), 4u);
    // Lets the hits clear and the system fall quiet again before the next pass.
    t.run_frames(2, 0.05f);
  }
}

TEST_F(ParticleTest, CollidingWithoutAPhysicsWorldIsReportedOnce) {
  // Removes the query the fixture provided, so the system finds nothing to collide with.
  t.engine.withdraw<ParticleCollisionQuery>();
  test::LogCapture log;
  ParticleSystem& p = make_system();
  p.collide = true;
  t.run_frames(5, 0.05f);
  int warnings = 0;
  for (const auto& line : log.lines())
    if (line.tag == "fx" && line.text.find("no physics world") != std::string::npos) ++warnings;
  // Five frames would give several warnings if it were logged per step or per particle.
  EXPECT_EQ(warnings, 1);
  // Particles are still emitted and kept without a collision query.
  EXPECT_GT(p.particle_count(), 0u);
}

TEST(ParticleData, LoadChecksTheSettings) {
  test::ModulesEngine t;
  auto problems = t.problems_of(R"({"objects": [{"name": "P", "components": [
      {"type": "ParticleSystem", "lifetime": 0, "max_particles": 0, "spread": 200}]}]})");
  // The zero lifetime, the zero cap and the spread of 200 are reported separately, so one bad
  // value does not hide the others.
  ASSERT_EQ(problems.size(), 3u);
}

}  // namespace
}  // namespace ff

// The motion prediction hands a body its last predicted rotation again when its rotation, spin
// and step are unchanged: what it hands out must be what the library would compute, bit for
// bit. Two worlds hold the same spheres; one always asks the library. Each round sets every
// body's pose and velocities (rotations and spins from a table of awkward ones: signed zeros,
// spins under and over the library's small-angle and motion limits, NaN), most of them as the
// round before, and steps both worlds.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>
#include "platform/physics/bullet/swept_dynamics_world.h"
#include "tests/platform/physics/library_world_parts.h"

namespace ff::physics_detail {
namespace {


struct World : LibraryWorldParts<> {
  btSphereShape ball{0.15f};
  BodyTag tag{ProxyKind::Dynamic, 0, 0};
  std::vector<std::unique_ptr<btRigidBody>> bodies;

  explicit World(int n) {
    world.setGravity(btVector3(0, 0, 0));
    for (int i = 0; i < n; ++i) {
      bodies.push_back(std::make_unique<btRigidBody>(0.05f, nullptr, &ball, btVector3(1e-3f, 1e-3f, 1e-3f)));
      bodies.back()->setUserPointer(&tag);
      bodies.back()->setActivationState(DISABLE_DEACTIVATION);
      world.addRigidBody(bodies.back().get());
    }
  }
  ~World() {
    for (auto& b : bodies) world.removeRigidBody(b.get());
  }
};

TEST(MotionPrediction, AKeptRotationIsTheLibrarysBitForBit) {
  constexpr int kBodies = 24;
  std::array<std::unique_ptr<World>, 2> worlds{std::make_unique<World>(kBodies), std::make_unique<World>(kBodies)};
  worlds[1]->world.set_own_motion_memo(false);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::array<btQuaternion, 5> rotations = {btQuaternion::getIdentity(), btQuaternion(btVector3(0, 1, 0), 0.7f),
                                                 btQuaternion(btVector3(1, -2, 0.5f).normalized(), 2.9f),
                                                 btQuaternion(-0.0f, 0.0f, -0.0f, 1.0f), btQuaternion(0.5f, 0.5f, 0.5f, 0.5f)};
  const std::array<btVector3, 7> spins = {btVector3(0, 0, 0),      btVector3(-0.0f, 0.0f, -0.0f), btVector3(1e-4f, 0, 0),
                                          btVector3(0, 3, -1),     btVector3(200, 0, 0) /* past the motion limit */,
                                          btVector3(0, 0, 1e-20f), btVector3(nan, 0, 0)};
  std::mt19937 rng(11);
  std::vector<btTransform> poses(kBodies, btTransform::getIdentity());
  std::vector<btVector3> spin(kBodies, btVector3(0, 0, 0));
  for (int round = 0; round < 120; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    for (size_t i = 0; i < kBodies; ++i) {
      if (round == 0 || rng() % 4 == 0) {  // most bodies keep last round's rotation and spin
        poses[i] = btTransform(rotations[rng() % rotations.size()], btVector3(3.0f * static_cast<float>(i), 0, 0));
        spin[i] = spins[rng() % spins.size()];
      }
      for (auto& w : worlds) {
        btRigidBody& b = *w->bodies[i];
        b.setWorldTransform(poses[i]);
        b.setLinearVelocity(btVector3(0.5f, -0.0f, 40));
        b.setAngularVelocity(spin[i]);
      }
    }
    const btScalar dt = round % 10 == 9 ? 0.01f : 0.02f;
    for (auto& w : worlds) w->world.stepSimulation(dt, 0);
    for (size_t i = 0; i < kBodies; ++i) {
      SCOPED_TRACE(testing::Message() << "body " << i);
      const btRigidBody& ours = *worlds[0]->bodies[i];
      const btRigidBody& library = *worlds[1]->bodies[i];
      ASSERT_TRUE(same_bits(ours.getInterpolationWorldTransform(), library.getInterpolationWorldTransform()));
      ASSERT_TRUE(same_bits(ours.getWorldTransform(), library.getWorldTransform()));
    }
  }
}

}  // namespace
}  // namespace ff::physics_detail

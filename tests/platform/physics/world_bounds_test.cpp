// The world's own bounds upkeep must hand the broadphase exactly the bounds the library's pass
// would, bit for bit, in the same order, and leave the same bodies disabled. Two worlds hold
// the same bodies (spheres dynamic, kinematic and static, scaled, sleeping and of no size, a type made from
// the sphere, boxes and capsules); one runs the library's pass. Their poses and predicted poses
// are drawn from a table of awkward numbers (signed zeros, ties between the two poses, NaNs,
// poses far apart enough to be refused) and both passes run; then every proxy's bounds, every
// leaf of the trees and every activation state must match.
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

// A sphere whose margin is not its radius: the pass must leave it to the library.
struct PaddedSphere final : btSphereShape {
  PaddedSphere() : btSphereShape(0.25f) {}
  btScalar getMargin() const override { return 0.75f; }
};

struct World : LibraryWorldParts<> {
  btSphereShape ball{0.15f}, scaled_ball{0.5f}, point{0};
  PaddedSphere padded;
  btBoxShape box{btVector3(0.5f, 1, 2)};
  btCapsuleShape capsule{0.4f, 1.2f};
  std::vector<std::unique_ptr<BodyTag>> tags;
  std::vector<std::unique_ptr<btRigidBody>> bodies;

  World() {
    world.setForceUpdateAllAabbs(false);
    scaled_ball.setLocalScaling(btVector3(0.3f, 0.3f, 0.3f));
  }
  ~World() {
    for (auto& b : bodies) world.removeRigidBody(b.get());
  }
  void add(btCollisionShape& shape, ProxyKind kind, btScalar mass, int flags, int state) {
    tags.push_back(std::make_unique<BodyTag>(BodyTag{kind, 0, 0}));
    auto body = std::make_unique<btRigidBody>(mass, nullptr, &shape, btVector3(0, 0, 0));
    body->setCollisionFlags(body->getCollisionFlags() | flags);
    body->setUserPointer(tags.back().get());
    world.addRigidBody(body.get());
    body->forceActivationState(state);
    bodies.push_back(std::move(body));
  }
};

// Bounds are compared in all four lanes: the library leaves its fourth lane 0, and so must we.
bool same_lanes(const btVector3& a, const btVector3& b) { return std::memcmp(&a, &b, sizeof(btVector3)) == 0; }

TEST(WorldBounds, TheOwnPassHandsTheBroadphaseTheLibrarysBoundsBitForBit) {
  std::array<World, 2> worlds;
  worlds[1].world.set_own_bounds_pass(false);
  for (World& w : worlds) {
    for (int i = 0; i < 24; ++i) w.add(w.ball, ProxyKind::Dynamic, 0.05f, 0, ACTIVE_TAG);
    w.add(w.scaled_ball, ProxyKind::Dynamic, 1, 0, ACTIVE_TAG);
    for (int i = 0; i < 4; ++i) w.add(w.point, ProxyKind::Dynamic, 1, 0, ACTIVE_TAG);
    w.add(w.ball, ProxyKind::Dynamic, 1, 0, ISLAND_SLEEPING);
    w.add(w.ball, ProxyKind::MovingSolid, 0, btCollisionObject::CF_KINEMATIC_OBJECT, DISABLE_DEACTIVATION);
    w.add(w.ball, ProxyKind::StaticSolid, 0, btCollisionObject::CF_STATIC_OBJECT, ACTIVE_TAG);
    w.add(w.padded, ProxyKind::Dynamic, 1, 0, ACTIVE_TAG);
    w.add(w.box, ProxyKind::Dynamic, 1, 0, ACTIVE_TAG);
    w.add(w.capsule, ProxyKind::MovingSolid, 0, btCollisionObject::CF_KINEMATIC_OBJECT, DISABLE_DEACTIVATION);
  }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A body millions of units from its predicted pose has bounds too large to be sane: both passes
  // refuse them.
  const std::array<float, 9> numbers = {0.0f, -0.0f, 0.15f, -0.15f, 1e-30f, 3.75f, -12.5f, 2e6f, -2e6f};
  std::mt19937 rng(5);
  auto pick = [&] {
    const unsigned r = rng() % 16;
    return r < numbers.size() ? numbers[r] : static_cast<float>(static_cast<int>(rng() % 2001) - 1000) * 0.01f;
  };
  // A NaN in a predicted pose only: both passes pass over it when joining the two bounds (a
  // NaN in the pose itself is refused, and the grids are no place for one).
  auto pick_predicted = [&] { return rng() % 10 == 0 ? nan : pick(); };
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    const size_t n = worlds[0].bodies.size();
    for (size_t i = 0; i < n; ++i) {
      const btVector3 at(pick(), pick(), pick());
      // The predicted pose is often the very pose, or differs on one axis only.
      btVector3 predicted = at;
      if (rng() % 3) predicted[static_cast<int>(rng() % 3)] = pick_predicted();
      for (World& w : worlds) {
        btRigidBody& b = *w.bodies[i];
        if (b.getActivationState() == DISABLE_SIMULATION) b.forceActivationState(ACTIVE_TAG);
        b.getWorldTransform().setOrigin(at);
        b.setInterpolationWorldTransform(btTransform(btQuaternion::getIdentity(), predicted));
      }
    }
    worlds[1].world.getDispatchInfo().m_useContinuous = worlds[0].world.getDispatchInfo().m_useContinuous =
        round % 5 != 4;
    // Without the contact threshold, a point at -0 has bounds of -0 and one at +0 of +0: the
    // join of the two must keep the first pose's zero, as the library's does.
    const btScalar threshold = gContactBreakingThreshold;
    if (round % 2) gContactBreakingThreshold = 0;
    for (World& w : worlds) w.world.updateAabbs();
    gContactBreakingThreshold = threshold;
    for (size_t i = 0; i < n; ++i) {
      SCOPED_TRACE(testing::Message() << "body " << i);
      const btRigidBody& mine = *worlds[0].bodies[i];
      const btRigidBody& library = *worlds[1].bodies[i];
      ASSERT_EQ(mine.getActivationState(), library.getActivationState());
      const btBroadphaseProxy& a = *mine.getBroadphaseHandle();
      const btBroadphaseProxy& b = *library.getBroadphaseHandle();
      ASSERT_TRUE(same_lanes(a.m_aabbMin, b.m_aabbMin) && same_lanes(a.m_aabbMax, b.m_aabbMax));
      const btDbvtVolume& va = static_cast<const Proxy&>(a).leaf->volume;
      const btDbvtVolume& vb = static_cast<const Proxy&>(b).leaf->volume;
      ASSERT_TRUE(same_lanes(va.Mins(), vb.Mins()) && same_lanes(va.Maxs(), vb.Maxs()));
    }
  }
}

}  // namespace
}  // namespace ff::physics_detail

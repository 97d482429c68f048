// Our pass over the pair table must leave every manifold exactly as the library's own pass
// would: the same manifolds in the same order, the same points to the last bit, and so the same
// bodies after the solver. Two bare worlds hold the same bodies (spheres that bump into each
// other and fall on a floor, boxes that need the general convex test, a pair asleep from the
// start, a kinematic sphere pushed through them); one runs the library's pass. And the spheres
// our pass tells apart without the library's test are held to it around the touching distance.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>
#include "platform/physics/bullet/pair_dispatcher.h"
#include "platform/physics/bullet/swept_dynamics_world.h"
#include "tests/platform/physics/library_world_parts.h"

namespace ff::physics_detail {
namespace {


struct World : LibraryWorldParts<PairDispatcher> {
  btSphereShape ball{0.4f};
  btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)}, floor{btVector3(20, 0.5f, 20)};
  std::vector<std::unique_ptr<BodyTag>> tags;
  std::vector<std::unique_ptr<btRigidBody>> bodies;

  World() {
    world.setGravity(btVector3(0, -9.81f, 0));
    add(floor, ProxyKind::StaticSolid, 0, btVector3(0, -0.5f, 0), btVector3(0, 0, 0));
    for (int i = 0; i < 30; ++i)
      add(ball, ProxyKind::Dynamic, 1, btVector3(-3.0f + 0.75f * static_cast<float>(i % 9), 0.4f + 0.9f * static_cast<float>(i / 9), 0.3f * static_cast<float>(i % 4)),
          btVector3(i % 2 ? -1.0f : 1.5f, 0, i % 3 ? 0.5f : -0.0f));
    for (int i = 0; i < 6; ++i)
      add(box, ProxyKind::Dynamic, 2, btVector3(4.0f + 0.3f * static_cast<float>(i % 2), 0.5f + 1.02f * static_cast<float>(i), 0), btVector3(0, 0, 0));
    for (int i = 0; i < 2; ++i) {
      add(ball, ProxyKind::Dynamic, 1, btVector3(-8.0f + 0.79f * static_cast<float>(i), 0.4f, 5), btVector3(0, 0, 0));
      bodies.back()->setActivationState(ISLAND_SLEEPING);
    }
    add(ball, ProxyKind::MovingSolid, 0, btVector3(-6, 0.6f, 0), btVector3(0, 0, 0));
    bodies.back()->setCollisionFlags(bodies.back()->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    bodies.back()->setActivationState(DISABLE_DEACTIVATION);
  }
  ~World() {
    for (auto& b : bodies) world.removeRigidBody(b.get());
  }
  void add(btCollisionShape& shape, ProxyKind kind, btScalar mass, const btVector3& at, const btVector3& velocity) {
    tags.push_back(std::make_unique<BodyTag>(BodyTag{kind, 0, 0}));
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape.calculateLocalInertia(mass, inertia);
    auto body = std::make_unique<btRigidBody>(mass, nullptr, &shape, inertia);
    body->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
    body->setUserPointer(tags.back().get());
    world.addRigidBody(body.get());
    body->setLinearVelocity(velocity);
    bodies.push_back(std::move(body));
  }
  btRigidBody& pusher() { return *bodies.back(); }
};

void expect_same_manifolds(const btCollisionDispatcher& a, const btCollisionDispatcher& b) {
  ASSERT_EQ(a.getNumManifolds(), b.getNumManifolds());
  for (int m = 0; m < a.getNumManifolds(); ++m) {
    SCOPED_TRACE(testing::Message() << "manifold " << m);
    const btPersistentManifold& ma = *a.getManifoldByIndexInternal(m);
    const btPersistentManifold& mb = *b.getManifoldByIndexInternal(m);
    ASSERT_EQ(ma.getBody0()->getWorldArrayIndex(), mb.getBody0()->getWorldArrayIndex());
    ASSERT_EQ(ma.getBody1()->getWorldArrayIndex(), mb.getBody1()->getWorldArrayIndex());
    ASSERT_EQ(ma.getNumContacts(), mb.getNumContacts());
    for (int p = 0; p < ma.getNumContacts(); ++p) {
      const btManifoldPoint& pa = ma.getContactPoint(p);
      const btManifoldPoint& pb = mb.getContactPoint(p);
      ASSERT_TRUE(same_bits(pa.m_positionWorldOnA, pb.m_positionWorldOnA) && same_bits(pa.m_positionWorldOnB, pb.m_positionWorldOnB));
      ASSERT_TRUE(same_bits(pa.m_normalWorldOnB, pb.m_normalWorldOnB));
      ASSERT_EQ(std::memcmp(&pa.m_distance1, &pb.m_distance1, sizeof(btScalar)), 0);
      ASSERT_EQ(pa.m_lifeTime, pb.m_lifeTime);
    }
  }
}

TEST(PairDispatcher, LeavesEveryManifoldAndBodyAsTheLibrarysOwnPass) {
  std::array<World, 2> worlds;
  worlds[1].dispatcher.set_own_pass(false);
  for (int step = 0; step < 240; ++step) {
    SCOPED_TRACE(testing::Message() << "step " << step);
    for (World& w : worlds) {
      btTransform t = w.pusher().getWorldTransform();
      t.getOrigin() += btVector3(0.08f, 0, 0);
      w.pusher().setWorldTransform(t);
      if (step == 150) w.bodies[3]->applyCentralImpulse(btVector3(0, 6, -2));
      w.world.stepSimulation(0.02f, 0);
    }
    expect_same_manifolds(worlds[0].dispatcher, worlds[1].dispatcher);
    for (size_t i = 0; i < worlds[0].bodies.size(); ++i) {
      const btRigidBody& ours = *worlds[0].bodies[i];
      const btRigidBody& library = *worlds[1].bodies[i];
      ASSERT_TRUE(same_bits(ours.getWorldTransform().getOrigin(), library.getWorldTransform().getOrigin())) << "body " << i;
      ASSERT_TRUE(same_bits(ours.getLinearVelocity(), library.getLinearVelocity())) << "body " << i;
      ASSERT_TRUE(same_bits(ours.getAngularVelocity(), library.getAngularVelocity())) << "body " << i;
      ASSERT_EQ(ours.getActivationState(), library.getActivationState()) << "body " << i;
    }
  }
  // The time-of-impact query goes through the same pass.
  std::array<btScalar, 2> impact{};
  for (size_t k = 0; k < 2; ++k) {
    World& w = worlds[k];
    btDispatcherInfo info = w.world.getDispatchInfo();
    info.m_dispatchFunc = btDispatcherInfo::DISPATCH_CONTINUOUS;
    info.m_timeOfImpact = 1;
    w.dispatcher.dispatchAllCollisionPairs(w.broadphase.getOverlappingPairCache(), info, &w.dispatcher);
    impact[k] = info.m_timeOfImpact;
  }
  EXPECT_EQ(std::memcmp(&impact[0], &impact[1], sizeof(btScalar)), 0);
  expect_same_manifolds(worlds[0].dispatcher, worlds[1].dispatcher);
}

// Two spheres placed by hand, their pair tested without the solver.
struct SpherePair : LibraryWorldParts<PairDispatcher> {
  std::array<btSphereShape, 2> shapes{btSphereShape(0.15f), btSphereShape(0.15f)};
  std::array<BodyTag, 2> tags{BodyTag{ProxyKind::Dynamic, 0, 0}, BodyTag{ProxyKind::Dynamic, 0, 0}};
  std::array<std::unique_ptr<btRigidBody>, 2> bodies;

  SpherePair(btScalar radius_a, btScalar radius_b, btScalar scale_b) {
    shapes[0].setUnscaledRadius(radius_a);
    shapes[1].setUnscaledRadius(radius_b);
    shapes[1].setLocalScaling(btVector3(scale_b, scale_b, scale_b));
    for (size_t i = 0; i < 2; ++i) {
      bodies[i] = std::make_unique<btRigidBody>(1, nullptr, &shapes[i], btVector3(1, 1, 1));
      bodies[i]->setUserPointer(&tags[i]);
      world.addRigidBody(bodies[i].get());
    }
  }
  ~SpherePair() {
    for (auto& b : bodies) world.removeRigidBody(b.get());
  }
  void place(const btVector3& a, const btVector3& b) {
    bodies[0]->setWorldTransform(btTransform(btQuaternion::getIdentity(), a));
    bodies[1]->setWorldTransform(btTransform(btQuaternion::getIdentity(), b));
    world.performDiscreteCollisionDetection();
  }
};

struct SphereCase {
  const char* name;
  btScalar radius_a, radius_b, scale_b;
  btVector3 a, b;  // placed at these
  btVector3 then_a, then_b;  // and then at these (a manifold with a point meets spheres apart, or none meets touching ones)
};

TEST(PairDispatcher, TellsSpheresApartExactlyAsTheLibrarysSphereTest) {
  const btScalar touching = 0.3f;  // two radii of 0.15
  const btVector3 origin(0, 0, 0);
  const SphereCase cases[] = {
      {"apart within the bounds' margin", 0.15f, 0.15f, 1, origin, btVector3(0.33f, 0, 0), origin, btVector3(0, 0.31f, 0)},
      {"exactly touching", 0.15f, 0.15f, 1, origin, btVector3(touching, 0, 0), origin, btVector3(0.34f, 0, 0)},
      {"one step past touching", 0.15f, 0.15f, 1, origin, btVector3(std::nextafter(touching, 1.0f), 0, 0), origin,
       btVector3(std::nextafter(touching, 0.0f), 0, 0)},
      {"overlapping, then apart", 0.15f, 0.15f, 1, origin, btVector3(0.2f, 0.05f, -0.05f), origin, btVector3(0.32f, 0, 0)},
      {"signed zeros", 0.15f, 0.15f, 1, btVector3(-0.0f, 0.0f, -0.0f), btVector3(0.0f, -0.0f, 0.31f), btVector3(-0.0f, -0.0f, -0.0f),
       btVector3(-0.0f, 0.0f, 0.0f)},
      {"a scaled sphere", 0.15f, 0.5f, 0.3f, origin, btVector3(0, 0, 0.3f), origin, btVector3(0, 0, 0.301f)},
      {"a point and a sphere", 0, 0.15f, 1, origin, btVector3(0.15f, 0, 0), origin, btVector3(0.16f, 0, 0)},
      {"far from the origin", 0.15f, 0.15f, 1, btVector3(1000.1f, -500.3f, 250.7f), btVector3(1000.41f, -500.3f, 250.7f),
       btVector3(1000.1f, -500.3f, 250.7f), btVector3(1000.4f, -500.3f, 250.7f)},
  };
  for (const SphereCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<std::unique_ptr<SpherePair>, 2> pairs;
    for (auto& p : pairs) p = std::make_unique<SpherePair>(c.radius_a, c.radius_b, c.scale_b);
    pairs[1]->dispatcher.set_own_pass(false);
    // Twice: the pair's algorithm is made at its first test, so the second round meets both
    // poses with an algorithm and a manifold left by the pose before.
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(testing::Message() << "round " << round);
      for (auto& p : pairs) p->place(c.a, c.b);
      ASSERT_EQ(pairs[0]->broadphase.getOverlappingPairCache()->getNumOverlappingPairs(), 1);  // the bounds meet
      expect_same_manifolds(pairs[0]->dispatcher, pairs[1]->dispatcher);
      for (auto& p : pairs) p->place(c.then_a, c.then_b);
      expect_same_manifolds(pairs[0]->dispatcher, pairs[1]->dispatcher);
    }
  }
}

}  // namespace
}  // namespace ff::physics_detail

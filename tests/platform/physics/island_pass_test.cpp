// Our island pass must leave exactly what the library's leaves: the same sort order (ties
// included), the same numbers on a body it settles without the solver, and, over a whole scene,
// the same bodies to the last bit step after step.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>
#include <btBulletDynamicsCommon.h>
#include "platform/physics/bullet/island_pass.h"
#include "platform/physics/bullet/island_sort.h"
#include "platform/physics/bullet/swept_dynamics_world.h"
#include "platform/physics/physics_world.h"
#include "tests/platform/physics/library_world_parts.h"
#include "tests/platform/physics/world_test_support.h"

namespace ff::physics_detail {
namespace {


// A body we settled against the same body the solver set up and wrote back.
void expect_left_alike(const btRigidBody& settled, const btRigidBody& solved) {
  // Compares bits, so 0 and -0 count as different, where an ordinary float comparison would let
  // them pass.
  EXPECT_TRUE(same_bits(settled.getLinearVelocity(), solved.getLinearVelocity()));
  EXPECT_TRUE(same_bits(settled.getAngularVelocity(), solved.getAngularVelocity()));
  EXPECT_TRUE(same_bits(settled.getWorldTransform(), solved.getWorldTransform()));
  EXPECT_EQ(settled.getCompanionId(), solved.getCompanionId());
  // The revision goes up with each write to the body, so settling must write as often as the
  // solver does, even where a write changes no value.
  EXPECT_EQ(settled.getUpdateRevisionInternal(), solved.getUpdateRevisionInternal());
}

// --- the sort ---

struct Entry {
  int key;
  // Place at the start, left out of the comparison: it tells equal keys apart and so shows how the
  // sort moved ties.
  int id;
};

TEST(IslandSort, LeavesTheOrderOfTheLibrarysQuicksortTiesIncluded) {
  std::mt19937 rng(5);
  const auto by_key = [](const Entry& a, const Entry& b) { return a.key < b.key; };
  for (int round = 0; round < 400; ++round) {
    const int n = static_cast<int>(rng() % 300);
    // One to three distinct keys in every fourth round, otherwise up to sixty. n can be 0, which
    // covers the empty array.
    const int keys = 1 + static_cast<int>(rng() % (round % 4 == 0 ? 3 : 60));  // some with very few distinct keys
    btAlignedObjectArray<Entry> library;
    std::vector<Entry> ours;
    for (int i = 0; i < n; ++i) {
      Entry e{static_cast<int>(rng() % keys), i};
      if (round % 5 == 1) e.key = i / 3;        // ascending runs of ties
      // Pairs going down: with n = 7 the keys are 3, 3, 2, 2, 1, 1, 0.
      if (round % 5 == 2) e.key = (n - i) / 2;  // descending
      // Most keys equal their own index; about one in eight is drawn from all indices below n,
      // which leaves a nearly sorted array with strays.
      if (round % 5 == 3) e.key = rng() % 8 == 0 ? static_cast<int>(rng() % static_cast<unsigned>(n)) : i;  // islands' roots
      library.push_back(e);
      ours.push_back(e);
    }
    // Quicksort is not stable: where ties end up follows from the pivots it picks and the swaps it
    // makes. A stable sort of ours would fail here.
    library.quickSort(by_key);
    sort_like_library(ours.data(), n, by_key);
    SCOPED_TRACE(::testing::Message() << "round " << round << ", n " << n);
    for (int i = 0; i < n; ++i) ASSERT_EQ(ours[static_cast<size_t>(i)].id, library[i].id) << "at " << i;
  }
}

// --- a body settled without the solver ---

struct BodyCase {
  const char* name;
  btVector3 velocity;
  btVector3 spin;
  btVector3 force;
  btQuaternion rotation;
  float radius;
  bool split_impulse;
  bool settles;  // whether settles_untouched takes it
};

std::unique_ptr<btRigidBody> make_body(btCollisionShape& shape, const BodyCase& c) {
  btVector3 inertia(0, 0, 0);
  shape.calculateLocalInertia(0.05f, inertia);
  auto body = std::make_unique<btRigidBody>(0.05f, nullptr, &shape, inertia);
  body->setWorldTransform(btTransform(c.rotation, btVector3(1.5f, -2, 3)));
  // The inertia tensor in world space depends on the rotation, and setting the transform does not
  // refresh it, so this must come after.
  body->updateInertiaTensor();
  body->setLinearVelocity(c.velocity);
  body->setAngularVelocity(c.spin);
  // The force waits in the body's total until the solver turns it into velocity: -0.4905 on a mass
  // of 0.05 over a step of 0.02 adds about -0.196 to y.
  body->applyCentralForce(c.force);
  body->setCompanionId(-1);
  return body;
}

TEST(IslandPassSettle, AnUntouchedBodyEndsAsTheSolverWouldLeaveIt) {
  const float nz = -0.0f;
  // The smallest float above zero. Times the inverse mass of 20 and the step of 0.02 it comes to
  // 0.4 of itself, which rounds to zero and keeps its sign.
  const float tiny = std::numeric_limits<float>::denorm_min();
  // The trace of a rotation is 1 + 2 cos(angle): about -0.98 at 3 radians, and -1 for the half
  // turn below. Turning a matrix back into a quaternion takes a different branch when the trace is
  // not positive.
  const btQuaternion turned = btQuaternion(btVector3(0.3f, -0.8f, 0.5f).normalized(), 3.0f);  // trace below zero
  const btQuaternion half_turn(0, 1, 0, 0);
  const BodyCase cases[] = {
      {"flying, signed zeros", btVector3(nz, 0, 40), btVector3(nz, 0, nz), btVector3(0, 0, 0), btQuaternion::getIdentity(), 0.15f, true, true},
      {"falling under a force", btVector3(1.25f, nz, -3), btVector3(0, 0, 0), btVector3(0, -0.4905f, nz), turned, 0.15f, true, true},
      {"half turn, no split impulse", btVector3(nz, nz, nz), btVector3(0, nz, 0), btVector3(nz, nz, nz), half_turn, 0.15f, false, true},
      // A force whose impulse rounds to -0: only the solver's "+0" before it keeps a -0 velocity from staying -0.
      {"force too small to count", btVector3(nz, 1, nz), btVector3(0, 0, 0), btVector3(-tiny, 0, -tiny), turned, 0.15f, true, true},
      {"tiny ball", btVector3(7, 8, 9), btVector3(0, 0, 0), btVector3(1e-3f, 0, 0), turned, 1e-4f, true, true},
      {"spinning", btVector3(1, 0, 0), btVector3(0, 2, 0), btVector3(0, 0, 0), turned, 0.15f, true, false},
      {"not finite", btVector3(NAN, 0, 0), btVector3(0, 0, 0), btVector3(0, 0, 0), turned, 0.15f, true, false},
  };
  for (const BodyCase& c : cases) {
    SCOPED_TRACE(c.name);
    btSphereShape shape(c.radius);
    auto solved = make_body(shape, c);
    auto settled = make_body(shape, c);
    btContactSolverInfo info;
    info.m_timeStep = 0.02f;
    info.m_splitImpulse = c.split_impulse;
    // Asked before either twin is touched. A body it refuses, spinning or not finite, is not
    // handed to settle_untouched_body, so such a case ends at the refusal.
    ASSERT_EQ(settles_untouched(*settled, info.m_timeStep), c.settles);
    if (!c.settles) continue;
    btSequentialImpulseConstraintSolver solver;
    btCollisionObject* bodies[] = {solved.get()};
    // With no manifolds and no joints there is nothing to iterate on: what remains is setting the
    // body up, adding the force and writing it back.
    solver.solveGroup(bodies, 1, nullptr, 0, nullptr, 0, info, nullptr, nullptr);
    settle_untouched_body(*settled, info);
    expect_left_alike(*settled, *solved);
  }
}

TEST(IslandPassSettle, AKinematicBodyOnlyAnEmptyManifoldNamesEndsAsTheSolverWouldLeaveIt) {
  const float nz = -0.0f;
  struct KinematicCase {
    const char* name;
    btVector3 velocity, spin, force, torque;
  };
  const KinematicCase cases[] = {
      {"still, signed zeros", btVector3(nz, 0, nz), btVector3(0, nz, nz), btVector3(0, 0, 0), btVector3(0, 0, 0)},
      {"moving, pushed and turned", btVector3(-3, nz, 2.5f), btVector3(nz, 1.5f, 0), btVector3(nz, -9.81f, 4), btVector3(2, nz, -1)},
  };
  btSphereShape shape(0.5f);
  for (const KinematicCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto make = [&] {
      auto body = std::make_unique<btRigidBody>(0.0f, nullptr, &shape);
      // A mass of 0 gives an inverse mass of 0; the kinematic flag is what keeps the solver from
      // treating the body as fixed. Its forces then amount to zeros, whose signs can still show in
      // the result.
      body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      body->setWorldTransform(btTransform(btQuaternion(btVector3(0, 1, 0), 0.7f), btVector3(1, 2, 3)));
      body->setLinearVelocity(c.velocity);
      body->setAngularVelocity(c.spin);
      body->applyCentralForce(c.force);
      body->applyTorque(c.torque);
      // A value other than -1, so that a reset of the id by the solver shows up if settling does
      // not make it too.
      body->setCompanionId(-2);
      return body;
    };
    auto solved = make();
    auto settled = make();
    ASSERT_TRUE(settles_kinematic(*settled));
    btCollisionObject wall;
    wall.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    wall.setCompanionId(-2);
    btPersistentManifold empty(solved.get(), &wall, 0, 0.02f, 0.02f);
    btPersistentManifold* manifolds[] = {&empty};
    btContactSolverInfo info;
    info.m_timeStep = 0.02f;
    btSequentialImpulseConstraintSolver solver;
    // The list of bodies is empty, so the solver reaches the body through the manifold, which
    // holds no points and so gives no contact to solve.
    solver.solveGroup(nullptr, 0, manifolds, 1, nullptr, 0, info, nullptr, nullptr);
    settle_kinematic_body(*settled, info);
    expect_left_alike(*settled, *solved);
  }
}

// --- a whole scene, our pass against the library's ---

struct Scene {
  PhysicsWorld world;
  std::vector<ColliderHandle> bullets;
  std::vector<ColliderHandle> balls;
  ColliderHandle mover;
  std::vector<ColliderHandle> crowd;
  // static_cast checks nothing: this holds as long as PhysicsWorld makes its native world a
  // SweptDynamicsWorld.
  SweptDynamicsWorld& native() {
    return *static_cast<SweptDynamicsWorld*>(static_cast<btDiscreteDynamicsWorld*>(world.native_world()));
  }
};

ColliderDesc dynamic(ColliderDesc d, float mass, bool gravity, Vec3 velocity) {
  d.motion = Motion::Dynamic;
  d.mass = mass;
  d.use_gravity = gravity;
  d.velocity = velocity;
  d.layer = 1;
  return d;
}

// The order of creation counts, as expect_same pairs the bodies of two scenes by their index.
void build(Scene& s) {
  s.world.create(test::box_at({0, -0.5f, 0}, {60, 1, 60}));                              // floor
  s.world.create(test::box_at({0, 2, 18}, {20, 4, 0.5f}));                               // a wall the bullets hit
  s.world.create(test::as_trigger(test::box_at({-6, 1, 0}, {4, 2, 4})));                 // a zone
  for (int column = 0; column < 3; ++column)                                            // stacks that fall asleep
    for (int level = 0; level < 4; ++level)
      s.world.create(dynamic(test::box_at({-3.0f + 3.0f * column, 0.5f + 1.01f * level, 4}), 1, true, {}));
  for (int i = 0; i < 12; ++i)                                                          // balls that bump into each other
    s.balls.push_back(s.world.create(dynamic(test::sphere_at({-5.0f + 0.9f * i, 3.0f + 0.3f * (i % 3), -4}, 0.4f), 2, true,
                                             {i % 2 ? -1.0f : 1.0f, 0, 0.5f})));
  s.mover = s.world.create(test::capsule_at({-12, 1.2f, 4}, 0.5f, 2));
  for (int i = 0; i < 10; ++i)  // a crowd the bullets graze or hit
    s.crowd.push_back(s.world.create(test::capsule_at({-7.5f + 1.7f * static_cast<float>(i), 1, -6}, 0.4f, 2)));
}

// Everything follows from step and i, so both scenes get the same bullets. For step 2 and i 6, x
// is -8 + 44 % 17 = 2, y is 0.4 and z is -19.4. At 40 a second a bullet covers 0.8 in a step of
// 0.02.
void fire(Scene& s, int step, int i) {
  const float x = -8.0f + static_cast<float>((i * 7 + step) % 17);
  const float y = 0.4f + 0.35f * static_cast<float>(i % 6);
  const Vec3 velocity{i % 3 == 0 ? -0.0f : 0.5f * static_cast<float>(i % 5) - 1.0f, i % 4 == 0 ? -0.0f : 0.0f, 40};
  s.bullets.push_back(s.world.create(dynamic(test::sphere_at({x, y, -20.0f + 0.1f * static_cast<float>(i % 9)}, 0.15f), 0.05f, false, velocity)));
}

// Every body's pose, velocities, sleep state, island and count of writes, bit for bit; the
// step's events, in order.
void expect_same(Scene& a, Scene& b, int step) {
  const btCollisionObjectArray& oa = a.native().getCollisionObjectArray();
  const btCollisionObjectArray& ob = b.native().getCollisionObjectArray();
  // The loop below indexes both arrays by the size of the first, so a mismatch has to stop here.
  ASSERT_EQ(oa.size(), ob.size()) << "step " << step;
  for (int i = 0; i < oa.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "step " << step << ", object " << i);
    ASSERT_TRUE(same_bits(oa[i]->getWorldTransform(), ob[i]->getWorldTransform()));
    ASSERT_EQ(oa[i]->getActivationState(), ob[i]->getActivationState());
    ASSERT_EQ(oa[i]->getUpdateRevisionInternal(), ob[i]->getUpdateRevisionInternal());  // the same writes
    ASSERT_EQ(oa[i]->getIslandTag(), ob[i]->getIslandTag());
    ASSERT_EQ(oa[i]->getCompanionId(), ob[i]->getCompanionId());
    ASSERT_EQ(oa[i]->getHitFraction(), ob[i]->getHitFraction());
    const btRigidBody* ra = btRigidBody::upcast(oa[i]);
    const btRigidBody* rb = btRigidBody::upcast(ob[i]);
    ASSERT_EQ(ra == nullptr, rb == nullptr);
    if (!ra) continue;
    ASSERT_TRUE(same_bits(ra->getLinearVelocity(), rb->getLinearVelocity()));
    ASSERT_TRUE(same_bits(ra->getAngularVelocity(), rb->getAngularVelocity()));
  }
  const auto& ea = a.world.events();
  const auto& eb = b.world.events();
  ASSERT_EQ(ea.size(), eb.size()) << "step " << step;
  for (size_t i = 0; i < ea.size(); ++i) {
    ASSERT_EQ(ea[i].kind, eb[i].kind) << "step " << step << ", event " << i;
    ASSERT_EQ(ea[i].a, eb[i].a) << "step " << step << ", event " << i;
    ASSERT_EQ(ea[i].b, eb[i].b) << "step " << step << ", event " << i;
  }
}

// A joint between the first two boxes of the stacks (the game makes none: our pass leaves such a
// world to the library, and must come back to it after the joint is gone).
btRigidBody* stacked_box(Scene& s, int which) {
  const btCollisionObjectArray& objects = s.native().getCollisionObjectArray();
  for (int i = 0, seen = 0; i < objects.size(); ++i) {
    btRigidBody* body = btRigidBody::upcast(objects[i]);
    // The order of these tests matters: seen goes up for a box with mass alone, so other bodies
    // use up no number.
    if (body && body->getInvMass() > 0 && body->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE && seen++ == which)
      return body;
  }
  return nullptr;
}

TEST(IslandPass, StepsEveryBodyExactlyAsTheLibrarysOwnPass) {
  std::array<Scene, 2> scenes;
  scenes[1].native().set_own_island_pass(false);
  for (Scene& s : scenes) build(s);
  std::array<std::unique_ptr<btPoint2PointConstraint>, 2> joints;
  for (int step = 0; step < 420; ++step) {
    for (Scene& s : scenes) {
      // Six bullets at even steps up to 298; step * 3 + i numbers them without gaps or repeats: 0
      // to 5, then 6 to 11. The last 120 steps add none.
      if (step < 300 && step % 2 == 0)
        for (int i = 0; i < 6; ++i) fire(s, step, step * 3 + i);
      // Bullets past the wall's line, and every fifth one at a step, leave the scene.
      for (size_t i = 0; i < s.bullets.size();) {
        if (s.world.valid(s.bullets[i]) && (s.world.pose(s.bullets[i]).position.z < 17 && (step + i) % 53 != 0)) {
          ++i;
          continue;
        }
        s.world.destroy(s.bullets[i]);
        s.bullets.erase(s.bullets.begin() + static_cast<std::ptrdiff_t>(i));
      }
      if (step % 9 == 0) s.world.add_force(s.balls[static_cast<size_t>(step / 9) % s.balls.size()], {3, 40, -2}, {0.1f, 3.2f, -4});
      // The crowd creeps 0.01 a step and jumps back by 0.49 when step % 50 returns to 0.
      for (size_t i = 0; i < s.crowd.size(); ++i)
        test::move_to(s.world, s.crowd[i], {-7.5f + 1.7f * static_cast<float>(i) + 0.01f * static_cast<float>(step % 50), 1, -6});
      // Sweeps from x -12 to 11.6, 0.4 a step, along z 4, the line the stacks stand on.
      if (step >= 200 && step < 260) test::move_to(s.world, s.mover, {-12.0f + 0.4f * static_cast<float>(step - 200), 1.2f, 4});
      btDiscreteDynamicsWorld& native = s.native();
      // At 1 the library solves each island by itself; at 128 it gathers small islands into larger
      // batches. Changing it midway holds our pass to both ways.
      native.getSolverInfo().m_minimumSolverBatchSize = step >= 330 && step < 350 ? 1 : 128;
      const size_t k = static_cast<size_t>(&s - scenes.data());
      // A joint refers to bodies of its own world, so each scene needs one. With four boxes to a
      // column, counted in order of creation, 0 is the lowest of the first column and 5 the second
      // of the next.
      if (step == 120) {
        joints[k] = std::make_unique<btPoint2PointConstraint>(*stacked_box(s, 0), *stacked_box(s, 5), btVector3(0.5f, 0.5f, 0),
                                                               btVector3(-0.5f, 0.5f, 0));
        native.addConstraint(joints[k].get());
      }
      if (step == 170) native.removeConstraint(joints[k].get());
      // Leaves expect_same the events of this step alone.
      s.world.clear_events();
      s.world.step(0.02f);
    }
    expect_same(scenes[0], scenes[1], step);
    // A failed ASSERT in expect_same leaves that function and not the test; without this check the
    // loop would go on stepping scenes that already differ.
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace ff::physics_detail

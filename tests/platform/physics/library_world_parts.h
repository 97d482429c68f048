// For tests that hold our passes to the library's own: the library's parts of the 3D world as
// the game wires them, and comparisons of its numbers bit for bit.
#pragma once
#include <cstring>
#include <btBulletDynamicsCommon.h>
#include "platform/physics/bullet/layered_broadphase.h"
#include "platform/physics/bullet/swept_dynamics_world.h"

namespace ff::physics_detail {

// A fixture's bodies must leave `world` in the fixture's own destructor, before these go.
template <class Dispatcher = btCollisionDispatcher>
struct LibraryWorldParts {
  btDefaultCollisionConfiguration config;
  Dispatcher dispatcher{&config};
  LayeredBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  SweptDynamicsWorld world{dispatcher, broadphase, solver, config};
};

// The three numbers of a vector (its unused fourth lane aside), bit for bit.
inline bool same_bits(const btVector3& a, const btVector3& b) {
  return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(float)) == 0;
}

inline bool same_bits(const btTransform& a, const btTransform& b) {
  for (int r = 0; r < 3; ++r)
    if (!same_bits(a.getBasis()[r], b.getBasis()[r])) return false;
  return same_bits(a.getOrigin(), b.getOrigin());
}

}  // namespace ff::physics_detail

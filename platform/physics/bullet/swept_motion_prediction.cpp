// The library's prediction of every body's unconstrained motion, call for call and in its order
// (damping, then the pose the body would reach at its velocity, into its interpolation pose), for
// each body of the non-static list that is neither static nor kinematic. What we add is asking
// ahead for the bodies: a thousand bullets lie scattered over the heap and the library's loop met
// every one of them as a string of cache misses.
#include "platform/physics/bullet/swept_dynamics_world.h"

namespace ff::physics_detail {
namespace {

constexpr int kAhead = 8;

// What the two calls read and write of a body: its pose and interpolation pose and its flags (the
// first four lines), its velocities and its damping factors (a little further on; where the
// factors lie is the library's layout, and a prefetch of the wrong line would cost only itself).
void prefetch_for_motion(const btRigidBody& body) {
  const char* at = reinterpret_cast<const char*>(&body);
  for (int line = 0; line < 4; ++line) __builtin_prefetch(at + 64 * line);
  __builtin_prefetch(&body.getLinearVelocity());
  __builtin_prefetch(&body.getAngularVelocity());
  constexpr size_t kDampingAt = 0x228;
  static_assert(sizeof(btRigidBody) > kDampingAt);
  __builtin_prefetch(at + kDampingAt);
}

}  // namespace

void SweptDynamicsWorld::predictUnconstraintMotion(btScalar dt) {
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    if (i + kAhead < m_nonStaticRigidBodies.size()) prefetch_for_motion(*m_nonStaticRigidBodies[i + kAhead]);
    btRigidBody& body = *m_nonStaticRigidBodies[i];
    if (body.isStaticOrKinematicObject()) continue;
    // The velocities themselves are the solver's to change.
    body.applyDamping(dt);
    body.predictIntegratedTransform(dt, body.getInterpolationWorldTransform());
  }
}

}  // namespace ff::physics_detail

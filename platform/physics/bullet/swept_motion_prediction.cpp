// The library's prediction of every body's unconstrained motion, in its order (damping, then the
// pose the body would reach at its velocity, into its interpolation pose), for each body of the
// non-static list that is neither static nor kinematic. What we add: asking ahead for the bodies
// (a thousand bullets lie scattered over the heap and the library's loop met every one of them as
// a string of cache misses), and a body's last predicted rotation kept for the next step.
#include "platform/physics/bullet/swept_dynamics_world.h"

#include <cstring>
#include "platform/core/prefetch.h"

namespace ff::physics_detail {
namespace {

constexpr int kAhead = 8;

// What the two calls read and write of a body: its pose and interpolation pose and its flags (the
// first four lines), its velocities and its damping factors (a little further on; where the
// factors lie is the library's layout, and a prefetch of the wrong line would cost only itself).
void prefetch_for_motion(const btRigidBody& body) {
  const char* at = reinterpret_cast<const char*>(&body);
  prefetch_lines(at, 4);
  __builtin_prefetch(&body.getLinearVelocity());
  __builtin_prefetch(&body.getAngularVelocity());
  constexpr size_t kDampingAt = 0x228;
  static_assert(sizeof(btRigidBody) > kDampingAt);
  __builtin_prefetch(at + kDampingAt);
}

}  // namespace

// The library's pose prediction turns the body's rotation matrix into a quaternion, spins it,
// normalizes it and turns it back: hundreds of operations whose result depends only on the
// matrix, the spin and the step. A bullet keeps both from one step to the next, so the last
// answer is kept per body and handed out again when all three are the same to the last bit; the
// position is the library's, the pose plus the velocity times the step, lane by lane.
bool SweptDynamicsWorld::predict_from_memo(btRigidBody& body, MotionMemo& memo, btScalar dt) const {
  const btTransform& from = body.getWorldTransform();
  if (memo.body != &body || std::memcmp(&memo.dt, &dt, sizeof dt) != 0 ||
      std::memcmp(&memo.basis_in, &from.getBasis(), sizeof(btMatrix3x3)) != 0 ||
      std::memcmp(&memo.spin, &body.getAngularVelocity(), sizeof(btVector3)) != 0)
    return false;
  btTransform& to = body.getInterpolationWorldTransform();
  const btVector3& at = from.getOrigin();
  const btVector3& v = body.getLinearVelocity();
  to.getOrigin().setValue(at.x() + v.x() * dt, at.y() + v.y() * dt, at.z() + v.z() * dt);
  to.getBasis() = memo.basis_out;
  return true;
}

void SweptDynamicsWorld::predictUnconstraintMotion(btScalar dt) {
  const int n = m_nonStaticRigidBodies.size();
  if (motion_memo_.size() < static_cast<size_t>(n)) motion_memo_.resize(static_cast<size_t>(n));
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    if (i + kAhead < m_nonStaticRigidBodies.size()) prefetch_for_motion(*m_nonStaticRigidBodies[i + kAhead]);
    btRigidBody& body = *m_nonStaticRigidBodies[i];
    if (body.isStaticOrKinematicObject()) continue;
    // The velocities themselves are the solver's to change.
    body.applyDamping(dt);
    MotionMemo& memo = motion_memo_[static_cast<size_t>(i)];
    if (own_motion_memo_ && predict_from_memo(body, memo, dt)) continue;
    memo.body = &body;
    memo.dt = dt;
    memo.basis_in = body.getWorldTransform().getBasis();
    memo.spin = body.getAngularVelocity();
    body.predictIntegratedTransform(dt, body.getInterpolationWorldTransform());
    memo.basis_out = body.getInterpolationWorldTransform().getBasis();
  }
}

}  // namespace ff::physics_detail

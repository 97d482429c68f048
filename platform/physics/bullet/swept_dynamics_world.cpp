#include "platform/physics/bullet/swept_dynamics_world.h"

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include "platform/core/prefetch.h"
#include "platform/physics/bullet/sweep_reach.h"

namespace ff::physics_detail {
namespace {

// The nearest hit of the moving body that can block it, by the library's rules for its sweeps.
struct BlockingResult final : btCollisionWorld::ClosestConvexResultCallback {
  BlockingResult(btCollisionObject& me, const btVector3& from, const btVector3& to, btCollisionDispatcher& d)
      : ClosestConvexResultCallback(from, to), self(me), dispatcher(d) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* other = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (other == &self || !ClosestConvexResultCallback::needsCollision(proxy)) return false;
    return dispatcher.needsCollision(&self, other) && dispatcher.needsResponse(&self, other);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normal_in_world) override {
    if (r.m_hitCollisionObject == &self || !r.m_hitCollisionObject->hasContactResponse()) return 1;
    // Touching something the motion leaves, or only grazes: not in the way.
    if (r.m_hitNormalLocal.dot(m_convexToWorld - m_convexFromWorld) >= -allowed_penetration) return 1;
    return ClosestConvexResultCallback::addSingleResult(r, normal_in_world);
  }

  btCollisionObject& self;
  btCollisionDispatcher& dispatcher;
  btScalar allowed_penetration = 0;
};

// Hands each candidate from the broadphase walk to an exact sweep against its shape.
struct SweepCandidates final : btBroadphaseRayCallback {
  SweepCandidates(const btConvexShape& s, btScalar r, const btTransform& f, const btTransform& t, BlockingResult& res)
      : shape(s), radius(r), from(f), to(t), result(res) {
    LayeredBroadphase::set_ray(*this, from.getOrigin(), to.getOrigin());
  }
  bool process(const btBroadphaseProxy* proxy) override {
    if (result.m_closestHitFraction == btScalar(0)) return false;  // nothing can come sooner
    auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    // Both tests only say no; the cheap geometric one comes first, since most candidates (leaves
    // with fat bounds near the path) fail it, and the library's filters cost two calls each.
    if (sweep_may_reach(from.getOrigin(), to.getOrigin(), radius, *object) &&
        result.needsCollision(object->getBroadphaseHandle()))
      btCollisionWorld::objectQuerySingle(&shape, from, to, object, object->getCollisionShape(),
                                          object->getWorldTransform(), result, 0);
    return true;
  }
  const btConvexShape& shape;
  btScalar radius;
  const btTransform& from;
  const btTransform& to;
  BlockingResult& result;
};

constexpr uint32_t kDynamicKind = kind_bit(ProxyKind::Dynamic);
// The sweep sphere's bounds, as a multiple of its radius (see sweep()).
constexpr btScalar kSweepBoundsGrowth = 1.05f;

}  // namespace

SweptDynamicsWorld::SweptDynamicsWorld(btCollisionDispatcher& dispatcher, LayeredBroadphase& broadphase,
                                       btConstraintSolver& solver, btCollisionConfiguration& config)
    : btDiscreteDynamicsWorld(&dispatcher, &broadphase, &solver, &config), dispatcher_(dispatcher), broadphase_(broadphase) {}

void SweptDynamicsWorld::note_slot(btRigidBody& body, int size_before) {
  const int n = m_nonStaticRigidBodies.size();
  if (n > size_before && m_nonStaticRigidBodies[n - 1] == &body) body.setUserIndex2(n - 1);
}

void SweptDynamicsWorld::addRigidBody(btRigidBody* body) {
  const int before = m_nonStaticRigidBodies.size();
  btDiscreteDynamicsWorld::addRigidBody(body);
  note_slot(*body, before);
}

void SweptDynamicsWorld::addRigidBody(btRigidBody* body, int group, int mask) {
  const int before = m_nonStaticRigidBodies.size();
  btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
  note_slot(*body, before);
}

void SweptDynamicsWorld::removeRigidBody(btRigidBody* body) {
  const int i = body->getUserIndex2();
  const int last = m_nonStaticRigidBodies.size() - 1;
  // A slot that no longer names the body (never noted, or moved by a removal not made here)
  // leaves the search to the library.
  if (i < 0 || i > last || m_nonStaticRigidBodies[i] != body) {
    btDiscreteDynamicsWorld::removeRigidBody(body);
    return;
  }
  // The library's removal: the last body takes the freed slot.
  m_nonStaticRigidBodies.swap(i, last);
  m_nonStaticRigidBodies.pop_back();
  if (i < last) m_nonStaticRigidBodies[i]->setUserIndex2(i);
  body->setUserIndex2(-1);
  btCollisionWorld::removeCollisionObject(body);
}

void SweptDynamicsWorld::prefetch_ahead(int i) const {
  constexpr int kAhead = 8;
  const int n = m_nonStaticRigidBodies.size();
  if (i + kAhead < n) {
    const btRigidBody& body = *m_nonStaticRigidBodies[i + kAhead];
    // The collision object's fields the passes read (poses, flags, proxy and shape, sweep
    // settings) lie in its first five lines; the velocities further on.
    prefetch_lines(&body, 5);
    __builtin_prefetch(&body.getLinearVelocity());
    __builtin_prefetch(&body.getAngularVelocity());
    if (static_cast<size_t>(i + kAhead) < first_.size())
      prefetch_span(&first_[static_cast<size_t>(i + kAhead)], sizeof(FirstSweep));
  }
  if (i + kAhead / 2 < n) __builtin_prefetch(m_nonStaticRigidBodies[i + kAhead / 2]->getBroadphaseHandle());
}

bool SweptDynamicsWorld::moves_fast(const btRigidBody& body, const btTransform& predicted) const {
  const btScalar motion2 = (predicted.getOrigin() - body.getWorldTransform().getOrigin()).length2();
  const btScalar threshold2 = body.getCcdSquareMotionThreshold();
  return getDispatchInfo().m_useContinuous && threshold2 != 0 && threshold2 < motion2 &&
         body.getCollisionShape()->isConvex();
}

SweptDynamicsWorld::Hit SweptDynamicsWorld::sweep(btRigidBody& body, const btTransform& predicted, uint32_t kind_mask) {
  const btTransform& from = body.getWorldTransform();
  btTransform to = predicted;
  to.setBasis(from.getBasis());
  BlockingResult result(body, from.getOrigin(), to.getOrigin(), dispatcher_);
  result.allowed_penetration = getDispatchInfo().m_allowedCcdPenetration;
  const btBroadphaseProxy& proxy = *body.getBroadphaseProxy();
  result.m_collisionFilterGroup = proxy.m_collisionFilterGroup;
  result.m_collisionFilterMask = proxy.m_collisionFilterMask;

  const btScalar radius = body.getCcdSweptSphereRadius();
  btSphereShape sphere(radius);
  // The sphere's bounds about the ray. The library's own sweep grows them by the rotation it
  // reads between the two poses, which share their basis here, so all it finds is rounding
  // (well under a hundredth of a radian); a little more than that costs nothing, since only a
  // leaf that the exact sweep can hit matters, and such a leaf is far inside these bounds.
  const btScalar extent = radius * kSweepBoundsGrowth;
  const btVector3 hi(extent, extent, extent), lo = -hi;

  SweepCandidates candidates(sphere, radius, from, to, result);
  broadphase_.sweep_test(from.getOrigin(), to.getOrigin(), candidates, static_cast<uint32_t>(proxy.m_collisionFilterMask),
                         kind_mask, lo, hi, &proxy);
  Hit hit;
  if (result.hasHit() && result.m_closestHitFraction < 1) {
    hit.fraction = result.m_closestHitFraction;
    hit.normal = result.m_hitNormalWorld;
    hit.object = result.m_hitCollisionObject;
  }
  return hit;
}

void SweptDynamicsWorld::add_predictive_contact(btRigidBody& body, const btTransform& predicted, const Hit& hit) {
  const btVector3 origin = body.getWorldTransform().getOrigin();
  const btVector3 travel = (predicted.getOrigin() - origin) * hit.fraction;
  btPersistentManifold* manifold = m_dispatcher1->getNewManifold(&body, hit.object);
  m_predictiveManifolds.push_back(manifold);
  const btVector3 point_on_b = origin + travel;
  btManifoldPoint point(btVector3(0, 0, 0), hit.object->getWorldTransform().inverse() * point_on_b, hit.normal,
                        travel.dot(-hit.normal));
  btManifoldPoint& added = manifold->getContactPoint(manifold->addManifoldPoint(point, true));
  added.m_combinedRestitution = 0;
  added.m_combinedFriction = gCalculateCombinedFrictionCallback(&body, hit.object);
  added.m_positionWorldOnA = origin;
  added.m_positionWorldOnB = point_on_b;
}

void SweptDynamicsWorld::createPredictiveContacts(btScalar /*dt*/) {
  releasePredictiveContacts();
  const int n = m_nonStaticRigidBodies.size();
  first_.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    prefetch_ahead(i);
    btRigidBody& body = *m_nonStaticRigidBodies[i];
    FirstSweep& first = first_[static_cast<size_t>(i)];
    first.recorded = first.fast = first.clear = false;
    body.setHitFraction(1);
    if (!body.isActive() || body.isStaticOrKinematicObject()) continue;
    // The library predicted every body's motion just before this pass, from the very velocity
    // and pose this pass would read, into the body's interpolation pose.
    first.recorded = true;
    first.from = body.getWorldTransform();
    first.linear = body.getLinearVelocity();
    first.angular = body.getAngularVelocity();
    first.predicted = body.getInterpolationWorldTransform();
    first.fast = moves_fast(body, first.predicted);
    if (!first.fast) continue;
    const Hit hit = sweep(body, first.predicted, kSolidKinds);
    if (hit.object)
      add_predictive_contact(body, first.predicted, hit);
    else
      first.clear = true;
  }
}

void SweptDynamicsWorld::integrateTransforms(btScalar dt) {
  const int n = m_nonStaticRigidBodies.size();
  for (int i = 0; i < n; ++i) {
    prefetch_ahead(i);
    btRigidBody& body = *m_nonStaticRigidBodies[i];
    body.setHitFraction(1);
    if (!body.isActive() || body.isStaticOrKinematicObject()) continue;
    const FirstSweep* first = static_cast<size_t>(i) < first_.size() ? &first_[static_cast<size_t>(i)] : nullptr;
    // Nothing in between touched the body (most bodies, most steps): the motion predicted
    // before the solver is the one it would predict now, bit for bit.
    const bool untouched = first && first->recorded && first->from == body.getWorldTransform() &&
                           first->linear == body.getLinearVelocity() && first->angular == body.getAngularVelocity();
    btTransform predicted;
    if (untouched)
      predicted = first->predicted;
    else
      body.predictIntegratedTransform(dt, predicted);
    // Same pose, same motion, same settings (nothing in the step changes a body's threshold or
    // shape): the same answer as before the solver.
    if (untouched ? first->fast : moves_fast(body, predicted)) {
      const bool repeats_clear_first = untouched && first->clear;
      const Hit hit = sweep(body, predicted, repeats_clear_first ? kDynamicKind : kSolidKinds);
      if (hit.object) {
        // Stopped where it first touches; the contact's response comes with the next step.
        body.setHitFraction(hit.fraction);
        body.predictIntegratedTransform(dt * hit.fraction, predicted);
        body.setHitFraction(0);
      }
    }
    body.proceedToTransform(predicted);
  }
}

}  // namespace ff::physics_detail

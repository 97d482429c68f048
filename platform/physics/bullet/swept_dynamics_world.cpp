#include "platform/physics/bullet/swept_dynamics_world.h"

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <LinearMath/btTransformUtil.h>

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
  SweepCandidates(const btConvexShape& s, const btTransform& f, const btTransform& t, BlockingResult& r)
      : shape(s), from(f), to(t), result(r) {
    LayeredBroadphase::set_ray(*this, from.getOrigin(), to.getOrigin());
  }
  bool process(const btBroadphaseProxy* proxy) override {
    if (result.m_closestHitFraction == btScalar(0)) return false;  // nothing can come sooner
    auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (result.needsCollision(object->getBroadphaseHandle()))
      btCollisionWorld::objectQuerySingle(&shape, from, to, object, object->getCollisionShape(),
                                          object->getWorldTransform(), result, 0);
    return true;
  }
  const btConvexShape& shape;
  const btTransform& from;
  const btTransform& to;
  BlockingResult& result;
};

constexpr uint32_t kDynamicKind = kind_bit(ProxyKind::Dynamic);

}  // namespace

SweptDynamicsWorld::SweptDynamicsWorld(btCollisionDispatcher& dispatcher, LayeredBroadphase& broadphase,
                                       btConstraintSolver& solver, btCollisionConfiguration& config)
    : btDiscreteDynamicsWorld(&dispatcher, &broadphase, &solver, &config), dispatcher_(dispatcher), broadphase_(broadphase) {}

bool SweptDynamicsWorld::wants_sweep(btRigidBody& body, btScalar dt, btTransform& predicted) const {
  if (!body.isActive() || body.isStaticOrKinematicObject()) return false;
  body.predictIntegratedTransform(dt, predicted);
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

  btSphereShape sphere(body.getCcdSweptSphereRadius());
  // The sphere's bounds about the ray, as the library's own sweep takes them.
  btVector3 linear, angular, lo, hi;
  btTransformUtil::calculateVelocity(from, to, 1, linear, angular);
  btTransform rotation_only(from.getRotation());
  sphere.calculateTemporalAabb(rotation_only, btVector3(0, 0, 0), angular, 1, lo, hi);

  SweepCandidates candidates(sphere, from, to, result);
  broadphase_.sweep_test(from.getOrigin(), to.getOrigin(), candidates, static_cast<uint32_t>(proxy.m_collisionFilterMask),
                         kind_mask, lo, hi);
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

void SweptDynamicsWorld::createPredictiveContacts(btScalar dt) {
  releasePredictiveContacts();
  const int n = m_nonStaticRigidBodies.size();
  first_.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    btRigidBody& body = *m_nonStaticRigidBodies[i];
    FirstSweep& first = first_[static_cast<size_t>(i)];
    first.clear = false;
    body.setHitFraction(1);
    btTransform predicted;
    if (!wants_sweep(body, dt, predicted)) continue;
    const Hit hit = sweep(body, predicted, kSolidKinds);
    if (hit.object) {
      add_predictive_contact(body, predicted, hit);
      continue;
    }
    first.clear = true;
    first.from = body.getWorldTransform();
    first.linear = body.getLinearVelocity();
    first.angular = body.getAngularVelocity();
  }
}

void SweptDynamicsWorld::integrateTransforms(btScalar dt) {
  const int n = m_nonStaticRigidBodies.size();
  for (int i = 0; i < n; ++i) {
    btRigidBody& body = *m_nonStaticRigidBodies[i];
    body.setHitFraction(1);
    if (!body.isActive() || body.isStaticOrKinematicObject()) continue;
    btTransform predicted;
    if (wants_sweep(body, dt, predicted)) {
      const FirstSweep* first = static_cast<size_t>(i) < first_.size() ? &first_[static_cast<size_t>(i)] : nullptr;
      const bool repeats_clear_first = first && first->clear && first->from == body.getWorldTransform() &&
                                       first->linear == body.getLinearVelocity() &&
                                       first->angular == body.getAngularVelocity();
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

// The world's per-step bounds upkeep (see updateAabbs in swept_dynamics_world.h).
//
// The library's pass visits every collision object in the world's order, asks its shape for
// its bounds (through two virtual calls) at its pose and, for a moving dynamic body, at its
// predicted pose, widens both by the contact threshold, joins them, and hands them to the
// broadphase. A thousand bullets lie scattered in memory, and the pass waited on each one's
// object, shape and proxy in turn. This pass does the very same, in the same order, with the
// same float operations (so the same bits), except that it asks for the objects a few places
// ahead, then their proxies and shapes, their leaves and the leaves' parents, and works a
// sphere's bounds out in place.
// Any other shape, and a body whose bounds are too large to be sane, goes through the
// library's own call for that object.
#include <typeinfo>
#include <btBulletDynamicsCommon.h>
#include "platform/core/prefetch.h"
#include "platform/physics/bullet/swept_dynamics_world.h"

namespace ff::physics_detail {
namespace {

// The lines of a collision object the pass reads: its two poses, its proxy and shape, its
// flags, activation state and type, all within the first 0x114 bytes.
void prefetch_object(const btCollisionObject* object) { prefetch_span(object, 0x114); }

// A sphere's bounds at `at`, widened by the contact threshold `widen`, as the library computes
// them: the centre less and plus the radius (the sphere's margin), the fourth lanes zero, then
// less and plus the threshold.
void sphere_bounds(const btTransform& at, btScalar radius, btScalar widen, btVector3& lo, btVector3& hi) {
  const btVector3& c = at.getOrigin();
  lo.setValue((c.x() - radius) - widen, (c.y() - radius) - widen, (c.z() - radius) - widen);
  hi.setValue((c.x() + radius) + widen, (c.y() + radius) + widen, (c.z() + radius) + widen);
}

// A shape whose bounds this pass works out itself: a sphere of the library's own type (a type
// made from it could measure its margin or bounds otherwise).
const btSphereShape* plain_sphere(const btCollisionShape* shape) {
  if (shape->getShapeType() != SPHERE_SHAPE_PROXYTYPE || typeid(*shape) != typeid(btSphereShape)) return nullptr;
  return static_cast<const btSphereShape*>(shape);
}

}  // namespace

void SweptDynamicsWorld::updateAabbs() {
  if (!own_bounds_pass_) {
    btCollisionWorld::updateAabbs();
    return;
  }
  const int n = m_collisionObjects.size();
  if (n == 0) return;
  btCollisionObject* const* objects = &m_collisionObjects[0];
  const btScalar threshold = gContactBreakingThreshold;
  const bool continuous = getDispatchInfo().m_useContinuous;
  // How far ahead each stage asks: the object, then its proxy and shape, then the proxy's leaf
  // and grid cells, then the leaf's parent (each stage reads what the one before asked for).
  constexpr int kObjectsAhead = 10, kProxiesAhead = 6, kLeavesAhead = 3, kParentsAhead = 1;
  for (int i = 0; i < n && i < kObjectsAhead; ++i) prefetch_object(objects[i]);
  for (int i = 0; i < n; ++i) {
    if (i + kObjectsAhead < n) prefetch_object(objects[i + kObjectsAhead]);
    if (i + kProxiesAhead < n) {
      const btCollisionObject* next = objects[i + kProxiesAhead];
      LayeredBroadphase::prefetch_for_bounds(next->getBroadphaseHandle());
      __builtin_prefetch(next->getCollisionShape());
    }
    if (i + kLeavesAhead < n) {
      const btBroadphaseProxy* ahead = objects[i + kLeavesAhead]->getBroadphaseHandle();
      LayeredBroadphase::prefetch_leaf_for_bounds(ahead);
      broadphase_.prefetch_cells_for_bounds(ahead);
    }
    if (i + kParentsAhead < n)
      LayeredBroadphase::prefetch_parent_for_bounds(objects[i + kParentsAhead]->getBroadphaseHandle());
    btCollisionObject* object = objects[i];
    if (!m_forceUpdateAllAabbs && !object->isActive()) continue;
    const btSphereShape* sphere = plain_sphere(object->getCollisionShape());
    if (!sphere) {
      updateSingleAabb(object);
      continue;
    }
    const btScalar radius = sphere->getRadius();
    btVector3 lo, hi;
    sphere_bounds(object->getWorldTransform(), radius, threshold, lo, hi);
    if (continuous && object->getInternalType() == btCollisionObject::CO_RIGID_BODY &&
        !object->isStaticOrKinematicObject()) {
      btVector3 lo2, hi2;
      sphere_bounds(object->getInterpolationWorldTransform(), radius, threshold, lo2, hi2);
      // One axis at a time, taking the other only when it is smaller (larger): what the
      // library does, which a vector min would not on signed zeros and NaNs.
      for (int a = 0; a < 3; ++a) {
        if (lo2[a] < lo[a]) lo[a] = lo2[a];
        if (hi[a] < hi2[a]) hi[a] = hi2[a];
      }
    }
    // Bounds this large mean something went wrong: the library's call disables the body (and
    // says so once); it computes the same bounds again on the way.
    const btScalar dx = hi.x() - lo.x(), dy = hi.y() - lo.y(), dz = hi.z() - lo.z();
    if (!object->isStaticObject() && !(dx * dx + dy * dy + dz * dz < btScalar(1e12))) {
      updateSingleAabb(object);
      continue;
    }
    broadphase_.setAabb(object->getBroadphaseHandle(), lo, hi, m_dispatcher1);
  }
}

}  // namespace ff::physics_detail

#include "platform/physics/bullet/sweep_reach.h"

#include <algorithm>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include "platform/physics/bullet/segment_distance.h"

namespace ff::physics_detail {
namespace {

// The distance under which the library's sweep stops and calls it a hit.
constexpr btScalar kHitDistance = 0.001f;
// Rounding in both distances (ours, including the fallbacks for segments within a few
// ten-thousandths of a radian of parallel and for motions under a few ten-thousandths of a unit,
// which can read up to about that much long; the library's in its interpolated poses and
// distance routine), with room to spare...
constexpr btScalar kRoundingAllowance = 0.002f;
// ...plus a share of the coordinates' size, since rounding grows with them...
constexpr btScalar kRelativeAllowance = 2e-5f;
// ...but never more than the hundredth of a unit the sweeps have always allowed, so far from
// the origin (or at an infinite coordinate) no candidate goes to the library that did not before.
constexpr btScalar kMostAllowance = 0.01f;

// Squared distance from the point to the segment [from, to] (a point itself when they meet):
// the sphere's case, the commonest by far, without the general two-segment routine.
btScalar point_segment_distance2(const btVector3& from, const btVector3& to, const btVector3& point) {
  const btVector3 d = to - from, r = point - from;
  const btScalar a = d.length2();
  btScalar t = 0;
  if (a > SIMD_EPSILON) t = std::clamp(r.dot(d) / a, btScalar(0), btScalar(1));
  return (r - d * t).length2();
}

btScalar largest_coordinate(const btVector3& a, const btVector3& b, const btVector3& c) {
  btVector3 m = a.absolute();
  m.setMax(b.absolute());
  m.setMax(c.absolute());
  return m[m.maxAxis()];
}

}  // namespace

bool sweep_may_reach(const btVector3& from, const btVector3& to, btScalar radius, const btCollisionObject& object) {
  const btCollisionShape& shape = *object.getCollisionShape();
  const btTransform& at = object.getWorldTransform();
  btVector3 p = at.getOrigin(), q = p;
  btScalar reach = radius;
  switch (shape.getShapeType()) {
    case SPHERE_SHAPE_PROXYTYPE: reach += static_cast<const btSphereShape&>(shape).getRadius(); break;
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto& capsule = static_cast<const btCapsuleShape&>(shape);
      const btVector3 half = at.getBasis().getColumn(capsule.getUpAxis()) * capsule.getHalfHeight();
      p -= half;
      q += half;
      reach += capsule.getRadius();
      break;
    }
    case BOX_SHAPE_PROXYTYPE:
      reach += static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin().length();
      break;
    default: return true;
  }
  reach += std::min(kMostAllowance, kHitDistance + kRoundingAllowance +
                                         kRelativeAllowance * largest_coordinate(from, to, at.getOrigin()));
  // A NaN anywhere fails the comparison, and the candidate is passed over.
  const btScalar distance2 = p == q ? point_segment_distance2(from, to, p) : segment_distance2(from, to, p, q);
  return distance2 <= reach * reach;
}

}  // namespace ff::physics_detail

// Queries of the 3D world: ray casts, sphere casts and the convex sweep behind the character.
//
// The walk over candidates is ours (only the trees of the asked layers, triggers only when
// asked); rays are then tested exactly against each candidate's shape (shape_tests.cpp) and
// sweeps with the library's convex casts.
// Pitfall: the library's ray test misses a sphere (and other shapes) that contains the ray's
// origin. Ours hits any collider that contains the origin at distance 0, whatever its shape;
// a sphere cast that starts overlapping something does the same.
#include <algorithm>
#include <cmath>
#include "platform/physics/bullet/bullet_convert.h"
#include "platform/physics/bullet/world_internal.h"

namespace ff {

using physics_detail::ColliderRecord;
using physics_detail::to_bt;
using physics_detail::to_ff;

namespace {

bool passes(const QueryFilter& f, const ColliderRecord& r) {
  if (!(f.layer_mask >> r.layer & 1u)) return false;
  if (r.trigger && !f.include_triggers) return false;
  return f.ignore_group == 0 || r.group != f.ignore_group;
}

using physics_detail::LayeredBroadphase;

struct NearestRay final : btBroadphaseRayCallback {
  NearestRay(const QueryFilter& f, const btVector3& from, const btVector3& to, btScalar len)
      : filter(f), origin(from), dir((to - from) / len), length(len) {
    LayeredBroadphase::set_ray(*this, from, to);
  }
  bool process(const btBroadphaseProxy* proxy) override {
    if (best == 0) return false;
    auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    ColliderRecord& r = PhysicsWorld::Impl::record_of(object);
    if (!passes(filter, r)) return true;
    btScalar t;
    btVector3 n;
    if (!physics_detail::ray_test(r, origin, dir, std::min(best, length), t, n)) return true;
    if (hit && t >= best) return true;
    best = t;
    hit = &r;
    normal = n;
    return true;
  }
  const QueryFilter& filter;
  btVector3 origin, dir;
  btScalar length;
  btScalar best = BT_LARGE_FLOAT;
  ColliderRecord* hit = nullptr;
  btVector3 normal{0, 0, 0};
};

// Keeps the nearest hit whose normal faces the motion: touching a wall while moving along or
// away from it must not stop anything.
struct FacingSweepResult final : btCollisionWorld::ClosestConvexResultCallback {
  FacingSweepResult(const btVector3& from, const btVector3& to) : ClosestConvexResultCallback(from, to) {}
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normal_in_world) override {
    btVector3 n = normal_in_world ? r.m_hitNormalLocal : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (n.dot(m_convexToWorld - m_convexFromWorld) >= -SIMD_EPSILON) return 1;
    return ClosestConvexResultCallback::addSingleResult(r, normal_in_world);
  }
};

struct NearestSweep final : btBroadphaseRayCallback {
  NearestSweep(const btConvexShape& s, const btTransform& f, const btTransform& t, const QueryFilter& q, const ColliderRecord* me)
      : shape(s), from(f), to(t), filter(q), self(me) {
    LayeredBroadphase::set_ray(*this, from.getOrigin(), to.getOrigin());
  }
  bool process(const btBroadphaseProxy* proxy) override {
    auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    ColliderRecord& r = PhysicsWorld::Impl::record_of(object);
    if (&r == self || !passes(filter, r)) return true;
    FacingSweepResult result(from.getOrigin(), to.getOrigin());
    result.m_closestHitFraction = best;
    btCollisionWorld::objectQuerySingle(&shape, from, to, object, object->getCollisionShape(), object->getWorldTransform(),
                                        result, 0);
    if (result.hasHit() && result.m_closestHitFraction < best) {
      best = result.m_closestHitFraction;
      hit = &r;
      normal = result.m_hitNormalWorld;
      point = result.m_hitPointWorld;
    }
    return true;
  }
  const btConvexShape& shape;
  btTransform from, to;
  const QueryFilter& filter;
  const ColliderRecord* self;
  btScalar best = 1;
  ColliderRecord* hit = nullptr;
  btVector3 normal{0, 0, 0}, point{0, 0, 0};
};

}  // namespace

float PhysicsWorld::Impl::ray_length_for(Vec3 origin, float max_distance) const {
  if (std::isfinite(max_distance)) return max_distance;
  btVector3 lo, hi;
  broadphase.getBroadphaseAabb(lo, hi);
  if (broadphase.proxy_count() == 0) return 0;
  // Far enough to leave everything there is, from wherever the ray starts.
  btVector3 o = to_bt(origin);
  btVector3 far(std::max(std::abs(lo.x() - o.x()), std::abs(hi.x() - o.x())), std::max(std::abs(lo.y() - o.y()), std::abs(hi.y() - o.y())),
                std::max(std::abs(lo.z() - o.z()), std::abs(hi.z() - o.z())));
  return far.length() + 1.0f;
}

PhysicsWorld::Impl::SweepResult PhysicsWorld::Impl::sweep(const btConvexShape& shape, const btTransform& from,
                                                          const btTransform& to, const QueryFilter& filter,
                                                          const ColliderRecord* self) {
  NearestSweep cb(shape, from, to, filter, self);
  btTransform rotation_only(from.getRotation());
  btVector3 lo, hi;
  shape.getAabb(rotation_only, lo, hi);
  broadphase.ray_test(from.getOrigin(), to.getOrigin(), cb, filter.layer_mask, filter.include_triggers, lo, hi);
  SweepResult out;
  if (!cb.hit) return out;
  out.fraction = cb.best;
  out.normal = to_ff(cb.normal);
  out.point = to_ff(cb.point);
  out.record = cb.hit;
  return out;
}

std::optional<RayHit> PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float max_distance, const QueryFilter& filter) const {
  Vec3 dir = normalize(direction);
  if (dir == Vec3::zero() || !is_finite(origin) || std::isnan(max_distance) || max_distance < 0) return std::nullopt;
  Impl& w = *impl_;
  w.apply_pending_poses();
  const float length = w.ray_length_for(origin, max_distance);
  if (w.broadphase.proxy_count() == 0) return std::nullopt;
  const btVector3 from = to_bt(origin), to = to_bt(origin + dir * length);
  NearestRay cb(filter, from, to, length);
  // Short rays (a particle's step) meet moving solids and dynamic bodies through their grids,
  // like sweeps.
  const btVector3 zero(0, 0, 0);
  w.broadphase.sweep_test(from, to, cb, filter.layer_mask,
                          filter.include_triggers ? physics_detail::kAllKinds : physics_detail::kSolidKinds, zero, zero);
  if (!cb.hit) return std::nullopt;
  RayHit hit;
  hit.collider = w.handle_of(*cb.hit);
  hit.user = cb.hit->user;
  hit.distance = cb.best;
  const bool inside = cb.best == 0;
  hit.point = inside ? origin : origin + dir * hit.distance;
  hit.normal = inside ? -dir : normalize(to_ff(cb.normal));
  return hit;
}

std::optional<RayHit> PhysicsWorld::sphere_cast(Vec3 origin, float radius, Vec3 direction, float max_distance,
                                                const QueryFilter& filter) const {
  Vec3 dir = normalize(direction);
  if (dir == Vec3::zero() || !is_finite(origin) || !(radius > 0) || std::isnan(max_distance) || max_distance < 0)
    return std::nullopt;
  Impl& w = *impl_;
  w.apply_pending_poses();
  if (w.broadphase.proxy_count() == 0) return std::nullopt;

  // A sphere that already overlaps something hits it at once, like a ray starting inside.
  struct Overlap final : btBroadphaseAabbCallback {
    Overlap(const QueryFilter& f, Vec3 c, float rad) : filter(f), center(c), radius(rad) {}
    bool process(const btBroadphaseProxy* proxy) override {
      ColliderRecord& r = Impl::record_of(static_cast<const btCollisionObject*>(proxy->m_clientObject));
      if (!passes(filter, r)) return true;
      float d = physics_detail::distance_to(r, center);
      if (d < radius && d < best) {
        best = d;
        hit = &r;
      }
      return true;
    }
    const QueryFilter& filter;
    Vec3 center;
    float radius;
    float best = 0;
    ColliderRecord* hit = nullptr;
  } overlap(filter, origin, radius);
  overlap.best = radius;
  const btVector3 extent(radius, radius, radius);
  w.broadphase.aabbTest(to_bt(origin) - extent, to_bt(origin) + extent, overlap);
  if (overlap.hit) {
    RayHit hit;
    hit.collider = w.handle_of(*overlap.hit);
    hit.user = overlap.hit->user;
    hit.point = origin;
    hit.normal = -dir;
    return hit;
  }

  const float length = w.ray_length_for(origin, max_distance);
  btSphereShape sphere(radius);
  const btTransform from(btQuaternion::getIdentity(), to_bt(origin));
  const btTransform to(btQuaternion::getIdentity(), to_bt(origin + dir * length));
  Impl::SweepResult s = w.sweep(sphere, from, to, filter, nullptr);
  if (!s.record) return std::nullopt;
  RayHit hit;
  hit.collider = w.handle_of(*s.record);
  hit.user = s.record->user;
  hit.distance = s.fraction * length;
  hit.point = s.point;
  hit.normal = normalize(s.normal);
  return hit;
}

}  // namespace ff

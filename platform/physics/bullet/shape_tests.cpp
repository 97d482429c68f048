// Exact point, ray and overlap tests against our three shapes, in the shape's own frame.
//
// The library's ray test runs an iterative convex cast: against a box it lands a few
// hundredths of a unit off the true face, by an amount that depends on the order the
// candidates are visited in, and it misses any shape that contains the ray's origin. For a
// box, a sphere and a capsule the exact answer is a few lines of algebra and cheaper than the
// iteration, so rays are tested here; the library still finds the candidates.
//
// Trigger contact is a yes/no question about this step's poses, so it is answered here too:
// spheres and capsules are points within a radius of a segment (plain algebra), a sphere
// against a box is a point distance, and what is left (box against box or capsule) goes to
// the library's distance routine with the box's rounding margin taken off, so a box is its
// true box. None of it keeps state between steps.
#include <algorithm>
#include <cmath>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include "platform/physics/bullet/bullet_convert.h"
#include "platform/physics/bullet/segment_distance.h"
#include "platform/physics/bullet/world_internal.h"

namespace ff::physics_detail {
namespace {

// Nearest t >= 0 with |o + t d| = r for unit d, o outside the sphere; false when the ray misses.
bool ray_sphere(const btVector3& o, const btVector3& d, btScalar r, btScalar& t) {
  const btScalar b = o.dot(d);
  const btScalar c = o.length2() - r * r;
  const btScalar disc = b * b - c;
  if (disc < 0 || b > 0) return false;  // misses, or points away from a sphere it is outside of
  t = std::max(btScalar(0), -b - std::sqrt(disc));
  return true;
}

bool ray_box(const btVector3& o, const btVector3& d, const btVector3& h, btScalar& t, btVector3& n) {
  btScalar enter = -BT_LARGE_FLOAT, leave = BT_LARGE_FLOAT;
  int axis = 0;
  btScalar sign = 1;
  for (int a = 0; a < 3; ++a) {
    if (std::abs(d[a]) < SIMD_EPSILON) {
      if (std::abs(o[a]) > h[a]) return false;  // parallel to the slab and outside it
      continue;
    }
    btScalar t0 = (-h[a] - o[a]) / d[a], t1 = (h[a] - o[a]) / d[a];
    btScalar s = -1;  // entering through the face on the negative side
    if (t0 > t1) {
      std::swap(t0, t1);
      s = 1;
    }
    if (t0 > enter) {
      enter = t0;
      axis = a;
      sign = s;
    }
    leave = std::min(leave, t1);
    if (enter > leave || leave < 0) return false;
  }
  t = std::max(btScalar(0), enter);
  n = btVector3(0, 0, 0);
  n[axis] = sign;
  return true;
}

bool ray_capsule(const btVector3& o, const btVector3& d, btScalar r, btScalar h, btScalar& t, btVector3& n) {
  bool hit = false;
  // The side: the infinite cylinder about y, kept where it lies between the caps.
  const btScalar a = d.x() * d.x() + d.z() * d.z();
  if (a > SIMD_EPSILON) {
    const btScalar b = o.x() * d.x() + o.z() * d.z();
    const btScalar c = o.x() * o.x() + o.z() * o.z() - r * r;
    const btScalar disc = b * b - a * c;
    if (disc >= 0) {
      btScalar s = (-b - std::sqrt(disc)) / a;
      btScalar y = o.y() + s * d.y();
      if (s >= 0 && y >= -h && y <= h) {
        t = s;
        n = btVector3(o.x() + s * d.x(), 0, o.z() + s * d.z()) / r;
        hit = true;
      }
    }
  }
  for (btScalar cap : {h, -h}) {
    btVector3 oc = o - btVector3(0, cap, 0);
    btScalar s;
    if (ray_sphere(oc, d, r, s) && (!hit || s < t)) {
      t = s;
      n = (oc + d * s) / r;
      hit = true;
    }
  }
  return hit;
}

// A sphere or a capsule: every point within `radius` of the segment from `p` to `q`.
struct Round {
  btVector3 p, q;
  btScalar radius;
};

Round round_of(const ContactShape& c) {
  if (c.kind == ShapeKind::Sphere) return {c.origin, c.origin, c.radius};
  const btVector3 half = c.basis.getColumn(1) * c.half_segment;
  return {c.origin - half, c.origin + half, c.radius};
}

btScalar box_distance(const ContactShape& box, const btVector3& point) {
  const btVector3 q = (point - box.origin) * box.basis;  // into the box's frame
  const btVector3 outside(std::max(std::abs(q.x()) - box.half_extents.x(), btScalar(0)),
                          std::max(std::abs(q.y()) - box.half_extents.y(), btScalar(0)),
                          std::max(std::abs(q.z()) - box.half_extents.z(), btScalar(0)));
  return outside.length();
}

// Box against box or capsule, by the library's distance routine on the shapes' cores. Its
// box is a smaller box rounded by a margin; with no margin it is the box itself. A capsule's
// core is its segment and its margin its radius.
bool cores_touch(const ContactShape& a, const ContactShape& b) {
  struct Core {
    explicit Core(const ContactShape& c)
        : box(c.half_extents), capsule(std::max(c.radius, SIMD_EPSILON), 2 * c.half_segment) {
      box.setMargin(0);
      shape = c.kind == ShapeKind::Box ? static_cast<const btConvexShape*>(&box) : &capsule;
    }
    btBoxShape box;
    btCapsuleShape capsule;  // a sphere is a capsule without a segment
    const btConvexShape* shape;
  };
  const Core ca(a), cb(b);
  btGjkEpaSolver2::sResults result;
  if (btGjkEpaSolver2::Distance(ca.shape, a.transform(), cb.shape, b.transform(), b.origin - a.origin, result))
    return result.distance - ca.shape->getMargin() - cb.shape->getMargin() <= 0;
  return true;  // the cores overlap, or meet so exactly that the routine cannot part them
}

}  // namespace

btScalar segment_distance2(const btVector3& p1, const btVector3& q1, const btVector3& p2, const btVector3& q2) {
  const btVector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  const btScalar a = d1.length2(), e = d2.length2(), f = d2.dot(r);
  btScalar s = 0, t = 0;
  if (a <= SIMD_EPSILON && e <= SIMD_EPSILON) return r.length2();
  if (a <= SIMD_EPSILON) {
    t = std::clamp(f / e, btScalar(0), btScalar(1));
  } else {
    const btScalar c = d1.dot(r);
    if (e <= SIMD_EPSILON) {
      s = std::clamp(-c / a, btScalar(0), btScalar(1));
    } else {
      const btScalar b = d1.dot(d2), denom = a * e - b * b;
      s = denom > SIMD_EPSILON ? std::clamp((b * f - c * e) / denom, btScalar(0), btScalar(1)) : 0;
      t = (b * s + f) / e;
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, btScalar(0), btScalar(1));
      } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, btScalar(0), btScalar(1));
      }
    }
  }
  return ((p1 + d1 * s) - (p2 + d2 * t)).length2();
}

void bounds_of(const ContactShape& c, btVector3& lo, btVector3& hi) {
  btVector3 extent;
  switch (c.kind) {
    case ShapeKind::Box: extent = c.half_extents; break;
    case ShapeKind::Sphere: extent = btVector3(c.radius, c.radius, c.radius); break;
    case ShapeKind::Capsule: extent = btVector3(c.radius, c.half_segment + c.radius, c.radius); break;
  }
  if (c.kind != ShapeKind::Sphere) extent = c.basis.absolute() * extent;
  lo = c.origin - extent;
  hi = c.origin + extent;
}

bool shapes_touch(const ContactShape& a, const ContactShape& b) {
  // Two spheres (a walker in a zone, the commonest test of all): their centres' distance, read
  // from the first line of each record; the segment test below gives the very same number.
  if (a.kind == ShapeKind::Sphere && b.kind == ShapeKind::Sphere) {
    const btScalar reach = a.radius + b.radius;
    return (a.origin - b.origin).length2() <= reach * reach;
  }
  const bool a_box = a.kind == ShapeKind::Box, b_box = b.kind == ShapeKind::Box;
  if (!a_box && !b_box) {
    const Round ra = round_of(a), rb = round_of(b);
    const btScalar reach = ra.radius + rb.radius;
    return segment_distance2(ra.p, ra.q, rb.p, rb.q) <= reach * reach;
  }
  if (a_box && b.kind == ShapeKind::Sphere) return box_distance(a, b.origin) <= b.radius;
  if (b_box && a.kind == ShapeKind::Sphere) return box_distance(b, a.origin) <= a.radius;
  return cores_touch(a, b);
}

float distance_to(const ColliderRecord& r, Vec3 point) {
  const btVector3 q = r.object->getWorldTransform().invXform(to_bt(point));
  switch (r.shape_desc.kind) {
    case ShapeKind::Box: {
      btVector3 outside(std::max(std::abs(q.x()) - r.half_extents.x, 0.0f), std::max(std::abs(q.y()) - r.half_extents.y, 0.0f),
                        std::max(std::abs(q.z()) - r.half_extents.z, 0.0f));
      return outside.length();
    }
    case ShapeKind::Sphere: return std::max(q.length() - r.radius, 0.0f);
    case ShapeKind::Capsule: {
      btVector3 off(q.x(), q.y() - std::clamp(q.y(), -r.half_segment, r.half_segment), q.z());
      return std::max(off.length() - r.radius, 0.0f);
    }
  }
  return 0;
}

bool ray_test(const ColliderRecord& r, const btVector3& origin, const btVector3& dir, btScalar max_t, btScalar& t,
              btVector3& normal) {
  const btTransform& tr = r.object->getWorldTransform();
  const btVector3 o = tr.invXform(origin);
  const btVector3 d = tr.getBasis().transpose() * dir;
  // An origin inside the shape hits it at once.
  bool inside = false;
  switch (r.shape_desc.kind) {
    case ShapeKind::Box:
      inside = std::abs(o.x()) <= r.half_extents.x && std::abs(o.y()) <= r.half_extents.y && std::abs(o.z()) <= r.half_extents.z;
      break;
    case ShapeKind::Sphere: inside = o.length2() <= r.radius * r.radius; break;
    case ShapeKind::Capsule: {
      btVector3 off(o.x(), o.y() - std::clamp(o.y(), -r.half_segment, r.half_segment), o.z());
      inside = off.length2() <= r.radius * r.radius;
      break;
    }
  }
  if (inside) {
    t = 0;
    normal = -dir;
    return true;
  }
  btVector3 n(0, 0, 0);
  bool hit = false;
  switch (r.shape_desc.kind) {
    case ShapeKind::Box: hit = ray_box(o, d, to_bt(r.half_extents), t, n); break;
    case ShapeKind::Sphere:
      hit = ray_sphere(o, d, r.radius, t);
      if (hit) n = (o + d * t) / r.radius;
      break;
    case ShapeKind::Capsule: hit = ray_capsule(o, d, r.radius, r.half_segment, t, n); break;
  }
  if (!hit || t > max_t) return false;
  normal = tr.getBasis() * n;
  return true;
}

}  // namespace ff::physics_detail

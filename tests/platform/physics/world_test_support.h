// Small helpers for tests of the bare 3D world (no engine): building colliders and counting
// the events of a step.
#pragma once
#include <vector>
#include "platform/physics/physics_world.h"

namespace ff::test {

inline ColliderDesc box_at(Vec3 position, Vec3 size = {1, 1, 1}, Motion motion = Motion::Static) {
  ColliderDesc d;
  d.shape.kind = ShapeKind::Box;
  d.shape.size = size;
  d.pose.position = position;
  d.motion = motion;
  return d;
}

inline ColliderDesc sphere_at(Vec3 position, float radius = 0.5f, Motion motion = Motion::Kinematic) {
  ColliderDesc d;
  d.shape.kind = ShapeKind::Sphere;
  d.shape.radius = radius;
  d.pose.position = position;
  d.motion = motion;
  return d;
}

inline ColliderDesc capsule_at(Vec3 position, float radius = 0.5f, float height = 2.0f, Motion motion = Motion::Kinematic) {
  ColliderDesc d;
  d.shape.kind = ShapeKind::Capsule;
  d.shape.radius = radius;
  d.shape.height = height;
  d.pose.position = position;
  d.motion = motion;
  return d;
}

inline ColliderDesc as_trigger(ColliderDesc d) {
  d.trigger = true;
  return d;
}

inline void move_to(PhysicsWorld& w, ColliderHandle h, Vec3 position) {
  Pose p = w.pose(h);
  p.position = position;
  w.set_pose(h, p);
}

// Events of one kind that name both colliders (in either order).
inline int count_events(const PhysicsWorld& w, ContactKind kind, ColliderHandle x, ColliderHandle y) {
  int n = 0;
  for (const ContactEvent& e : w.events())
    if (e.kind == kind && ((e.a == x && e.b == y) || (e.a == y && e.b == x))) ++n;
  return n;
}

inline int count_events(const PhysicsWorld& w, ContactKind kind) {
  int n = 0;
  for (const ContactEvent& e : w.events())
    if (e.kind == kind) ++n;
  return n;
}

}  // namespace ff::test

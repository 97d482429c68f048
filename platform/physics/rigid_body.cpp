/*
 * Passes forces, impulses and velocities from a component to the physics world through the handle
 * of the collider that gives the body its shape. No motion state is kept here: each such call
 * looks the handle up again, so disabling the body or making it kinematic counts from the next
 * call on. Without a handle, pushes are dropped and the velocity reads as zero. Enabling and
 * disabling only tell the physics system that the object's body changed.
 */
#include "platform/physics/rigid_body.h"

#include <cmath>
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"

namespace ff {

void RigidBody::describe(TypeBuilder<RigidBody>& t) {
  t.field("mass", &RigidBody::mass);
  t.field("is_kinematic", &RigidBody::is_kinematic);
  t.field("use_gravity", &RigidBody::use_gravity);
  t.field("start_velocity", &RigidBody::start_velocity);
  t.validate([](const RigidBody& b, Validation& v) {
    // The isfinite test is needed besides the sign test, because positive infinity would pass
    // `mass > 0`.
    if (!(std::isfinite(b.mass) && b.mass > 0)) v.error("mass", "A rigid body's mass must be a positive number.");
    if (!is_finite(b.start_velocity)) v.error("start_velocity", "A rigid body's start velocity must be finite.");
    bool has_solid = false;
    // A disabled solid collider satisfies this check but not shape_collider(), so a body that
    // validates can still have no shape at run time.
    for (const auto& c : b.object().components())
      if (auto* col = dynamic_cast<const Collider*>(c.get()); col && !col->is_trigger) has_solid = true;
    if (!has_solid) v.error("", "A RigidBody needs a solid (non-trigger) Collider on the same object to be its shape.");
  });
}

Collider* RigidBody::shape_collider() const {
  for (const auto& c : object().components())
    if (auto* col = dynamic_cast<Collider*>(c.get()); col && !col->is_trigger && col->active_and_enabled()) return col;
  return nullptr;
}

namespace {

// The world handle of the body while it is simulated, else empty.
ColliderHandle simulated(const RigidBody& b, PhysicsSystem*& system) {
  // `system` is set before any early return and may be null, so callers use it only once they hold
  // a non-empty handle.
  system = b.engine().find_service<PhysicsSystem>();
  if (!system || !b.active_and_enabled() || b.is_kinematic) return {};
  system->flush();  // a body cloned this frame enters the world before it is pushed
  Collider* c = b.shape_collider();
  if (!c || !c->in_world() || system->world().motion(c->handle()) != Motion::Dynamic) return {};
  return c->handle();
}

}  // namespace

void RigidBody::add_force(Vec3 force, Vec3 point) {
  PhysicsSystem* s;
  if (ColliderHandle h = simulated(*this, s)) s->world().add_force(h, force, point);
}

void RigidBody::add_force(Vec3 force) {
  PhysicsSystem* s;
  if (ColliderHandle h = simulated(*this, s)) s->world().add_force(h, force);
}

void RigidBody::add_impulse(Vec3 impulse, Vec3 point) {
  PhysicsSystem* s;
  if (ColliderHandle h = simulated(*this, s)) s->world().add_impulse(h, impulse, point);
}

Vec3 RigidBody::velocity() const {
  PhysicsSystem* s;
  ColliderHandle h = simulated(*this, s);
  return h ? s->world().velocity(h) : Vec3{};
}

void RigidBody::set_velocity(Vec3 v) {
  PhysicsSystem* s;
  if (ColliderHandle h = simulated(*this, s)) s->world().set_velocity(h, v);
}

void RigidBody::on_enable() {
  if (auto* s = engine().find_service<PhysicsSystem>()) s->body_changed(object());
}

void RigidBody::on_disable() {
  if (auto* s = engine().find_service<PhysicsSystem>()) s->body_changed(object());
}

}  // namespace ff

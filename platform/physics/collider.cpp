/*
 * Ties a collider's life to the PhysicsSystem, with system_ as the sign that it is registered.
 * Enabling only queues it; the world shape is built from shape_desc() when the queue is flushed,
 * so fields set in between still count. Later field changes need apply_changes(), which takes it
 * out and enters it again.
 */
#include "platform/physics/collider.h"

#include <cmath>
#include "platform/core/engine.h"
#include "platform/core/errors.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigid_body.h"

namespace ff {

namespace {

// The finite test is needed as well: infinity would pass v > 0.
bool positive_finite(float v) { return std::isfinite(v) && v > 0; }

PhysicsSystem& system_of(const Component& c, const char* type) {
  if (auto* s = c.engine().find_service<PhysicsSystem>()) return *s;
  throw ContractError(std::string(type) + " on '" + c.object().path() +
                      "' needs the physics module; the host must call install_physics(engine).");
}

}  // namespace

void Collider::describe(TypeBuilder<Collider>& t) {
  t.field("shape", &Collider::shape, {.enum_names = {"Box", "Sphere", "Capsule"}});
  t.field("size", &Collider::size);
  t.field("center", &Collider::center);
  t.field("radius", &Collider::radius);
  t.field("height", &Collider::height);
  t.field("is_trigger", &Collider::is_trigger);
  t.field("is_static", &Collider::is_static);
  t.validate([](const Collider& c, Validation& v) {
    // Only fields the chosen shape uses are checked, so a sphere with a zero size passes.
    if (c.shape == ColliderShape::Box && !(positive_finite(c.size.x) && positive_finite(c.size.y) && positive_finite(c.size.z)))
      v.error("size", "A box collider's size must be positive along every axis.");
    if (c.shape != ColliderShape::Box && !positive_finite(c.radius))
      v.error("radius", "A sphere or capsule collider's radius must be a positive number.");
    if (c.shape == ColliderShape::Capsule && !(std::isfinite(c.height) && c.height >= 0))
      v.error("height", "A capsule collider's height must be zero or more.");
    if (!is_finite(c.center)) v.error("center", "A collider's center must be a finite point.");
  });
}

Collider::~Collider() {
  // Unlike remove(), forget() drops the overlap ends this causes, so no callback receives a
  // collider that is being destroyed.
  if (system_) system_->forget(*this);  // only when the engine freed us without callbacks
}

ShapeDesc Collider::shape_desc() const {
  ShapeDesc d;
  d.kind = shape == ColliderShape::Box ? ShapeKind::Box : shape == ColliderShape::Sphere ? ShapeKind::Sphere : ShapeKind::Capsule;
  d.size = size;
  d.center = center;
  d.radius = radius;
  d.height = height;
  return d;
}

void Collider::on_enable() { system_of(*this, "Collider").add(*this); }

void Collider::on_disable() {
  // Null when the system was destroyed first, since its destructor clears system_.
  if (system_) system_->remove(*this);
}

void Collider::apply_changes() {
  // A collider still queued is left alone; otherwise contact callbacks may run before this
  // returns.
  if (system_) system_->refresh(*this);
}

RigidBody* Collider::attached_body() const {
  RigidBody* rb = object().get_component<RigidBody>();
  // With several colliders on the object, only the one the body picks as its shape gets the body;
  // the others get null.
  return rb && rb->shape_collider() == this ? rb : nullptr;
}

}  // namespace ff

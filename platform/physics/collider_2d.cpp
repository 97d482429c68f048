/*
 * Registers a 2D collider with the PhysicsSystem and describes its shape on request. Registration
 * creates nothing in the 2D world: the next 2D cast calls desc(), adds pose, layer and owner, and
 * creates the shape then. Fields may therefore change freely until that cast.
 */
#include "platform/physics/collider_2d.h"

#include <cmath>
#include "platform/core/engine.h"
#include "platform/core/errors.h"
#include "platform/physics/physics_system.h"

namespace ff {

void Collider2D::describe(TypeBuilder<Collider2D>& t) {
  t.field("shape", &Collider2D::shape, {.enum_names = {"Box", "Circle"}});
  t.field("size", &Collider2D::size);
  t.field("offset", &Collider2D::offset);
  t.field("radius", &Collider2D::radius);
  t.field("is_trigger", &Collider2D::is_trigger);
  t.validate([](const Collider2D& c, Validation& v) {
    // Rejects NaN and infinity as well as zero and negative sizes.
    auto positive = [](float f) { return std::isfinite(f) && f > 0; };
    if (c.shape == Collider2DShape::Box && !(positive(c.size.x) && positive(c.size.y)))
      v.error("size", "A 2D box collider's size must be positive along x and y.");
    if (c.shape == Collider2DShape::Circle && !positive(c.radius))
      v.error("radius", "A 2D circle collider's radius must be a positive number.");
    if (!is_finite(c.offset)) v.error("offset", "A 2D collider's offset must be finite.");
  });
}

Collider2D::~Collider2D() {
  // Also takes the pointer out of the list that each 2D cast walks, where it would otherwise
  // dangle.
  if (system_) system_->remove(*this);  // only when the engine freed us without callbacks
}

Collider2DDesc Collider2D::desc() const {
  Collider2DDesc d;
  d.kind = shape == Collider2DShape::Box ? Shape2DKind::Box : Shape2DKind::Circle;
  d.size = size;
  d.radius = radius;
  d.offset = offset;
  d.trigger = is_trigger;
  return d;
}

void Collider2D::on_enable() {
  auto* s = engine().find_service<PhysicsSystem>();
  if (!s)
    throw ContractError("Collider2D on '" + object().path() + "' needs the physics module; the host must call install_physics(engine).");
  s->add(*this);
}

void Collider2D::on_disable() {
  if (system_) system_->remove(*this);
}

void Collider2D::apply_changes() {
  // Only drops the world shape; the next 2D cast builds it again from the current fields, so
  // several changes before a cast cost one rebuild.
  if (system_) system_->refresh(*this);
}

}  // namespace ff

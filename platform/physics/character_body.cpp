/*
 * Passes each move to the PhysicsSystem and keeps the result, so grounded() and last_move() answer
 * from the last move that succeeded. An enabled body decides which collision group the colliders
 * on its object and below share. Switching it on or off therefore asks the system to re-enter
 * them.
 */
#include "platform/physics/character_body.h"

#include "platform/core/engine.h"
#include "platform/core/errors.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"

namespace ff {

void CharacterBody::describe(TypeBuilder<CharacterBody>& t) {
  t.state("grounded", &CharacterBody::grounded_);
  t.validate([](const CharacterBody& b, Validation& v) {
    bool has_solid = false;
    for (const auto& c : b.object().components())
      if (auto* col = dynamic_cast<const Collider*>(c.get()); col && !col->is_trigger) has_solid = true;
    if (!has_solid) v.error("", "A CharacterBody needs a solid (non-trigger) Collider on the same object to be its shape.");
  });
}

// The first match in component order wins. PhysicsSystem asks anew for each move, so disabling
// that collider hands the role to the next solid one.
Collider* CharacterBody::shape_collider() const {
  for (const auto& c : object().components())
    if (auto* col = dynamic_cast<Collider*>(c.get()); col && !col->is_trigger && col->active_and_enabled()) return col;
  return nullptr;
}

MoveResult CharacterBody::move(Vec3 displacement) {
  if (!active_and_enabled())
    throw ContractError("CharacterBody on '" + object().path() + "' was moved while disabled or on an inactive object.");
  auto* system = engine().find_service<PhysicsSystem>();
  if (!system)
    throw ContractError("CharacterBody on '" + object().path() + "' needs the physics module; the host must call install_physics(engine).");
  // If this throws, last_ and grounded_ keep the previous move's values.
  last_ = system->move(*this, displacement);
  grounded_ = last_.grounded;
  return last_;
}

void CharacterBody::on_enable() {
  if (auto* s = engine().find_service<PhysicsSystem>()) s->body_changed(object());
}

void CharacterBody::on_disable() {
  if (auto* s = engine().find_service<PhysicsSystem>()) s->body_changed(object());
}

}  // namespace ff

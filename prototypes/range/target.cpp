/*
 * Subtracts damage from health and, at zero or below, destroys m_parent, which may be a different
 * object from the one holding this component.
 */
#include "prototypes/range/target.h"

#include <cmath>
#include "platform/core/errors.h"
#include "platform/core/scene_object.h"
#include "platform/services/log.h"

namespace game {

void Target::describe(ff::TypeBuilder<Target>& t) {
  t.field("m_parent", &Target::m_parent);
  t.field("health", &Target::health);
  t.field("m_enemyHealth", &Target::m_enemyHealth);
  t.validate([](const Target& g, ff::Validation& v) {
    if (!g.m_parent.is_set()) v.error("m_parent", "The target needs the object it destroys when its health runs out.");
    if (!std::isfinite(g.health)) v.error("health", "The target's health must be a finite number.");
  });
}

void Target::TakeDamage(float amount) {
  // Checked before health changes: a NaN would stick in health and make health <= 0 false from
  // then on, so the target could never die.
  if (!std::isfinite(amount))
    throw ff::ContractError("The target '" + object().path() + "' was given a damage that is not a finite number.");
  health -= amount;
  if (health <= 0) Die();
}

void Target::Die() {
  ff::log().info("range", "Die");
  // Gone already (a later hit, with the target outside what it destroys): nothing left to end.
  if (ff::SceneObject* parent = m_parent.get()) parent->destroy();
}

}  // namespace game

/*
 * Turns a particle-hit notification into damage and a visible mark. on_start caches the particle
 * system and sizes the event list; on_particle_hit then refills that list and reads it, so start
 * has to run before the first hit. Damage depends on the struck object's tag and comes before the
 * check for a collision point, so the two outcomes are independent.
 */
#include "arena/td_bullet.h"

#include <algorithm>
#include <cmath>
#include <string>
#include "arena/enemy_health.h"
#include "platform/core/engine.h"
#include "platform/core/errors.h"
#include "platform/services/log.h"

namespace game {

void TDBullet::describe(ff::TypeBuilder<TDBullet>& t) {
  t.field("DestroyBullet", &TDBullet::DestroyBullet);
  t.field("HitEffect", &TDBullet::HitEffect);
  t.field("Damage", &TDBullet::Damage);
  t.state("part", &TDBullet::part);
  t.routine("Destroy", &TDBullet::Destroy);
  t.validate([](const TDBullet& b, ff::Validation& v) {
    if (!b.HitEffect.is_set()) v.error("HitEffect", "A particle projectile needs the hit effect it leaves at each hit.");
    if (!std::isfinite(b.Damage)) v.error("Damage", "Damage must be a finite number.");
    const ff::ParticleSystem* system = b.object().get_component<ff::ParticleSystem>();
    if (!system) v.error("", "TDBullet needs a ParticleSystem on its own object.");
    else if (!system->collide) v.error("", "TDBullet's particle system must have collide on, or it never hits anything.");
  });
}

void TDBullet::on_start() {
  part = object().get_component<ff::ParticleSystem>();
  if (!part) throw ff::ContractError("TDBullet on '" + object().path() + "' has no ParticleSystem on its object.");
  // One event per live particle at most, so the list never grows after this.
  collisionEvents.clear();
  // The floor of 1 comes before the cast because a negative count turned into size_t would ask for
  // an enormous reservation; -1 reserves 1 here.
  collisionEvents.reserve(static_cast<size_t>(std::max(part->max_particles, 1)));
}

void TDBullet::on_particle_hit(ff::SceneObject& other) {
  // Refilled for any struck object, tagged or not, because walls and other scenery get a hit
  // effect too.
  part->collision_events(other, collisionEvents);
  if (other.compare_tag("Enemy")) {
    if (EnemyHealth* health = other.get_component<EnemyHealth>())
      health->TakeDamage(Damage);
    else
      ff::log().error("arena", "The object '" + other.path() + "' is tagged \"Enemy\" but has no EnemyHealth; the hit dealt no damage.");
  }
  // This return must precede the clone, since front() on an empty vector is undefined.
  if (collisionEvents.empty()) {
    if (!warned_no_event_)
      ff::log().warn("arena", "A particle hit on '" + other.path() + "' came without a collision point; no hit effect was left.");
    warned_no_event_ = true;
    return;
  }
  engine().clone(*HitEffect, collisionEvents.front().intersection, ff::Quat::identity());
}

void TDBullet::Destroy() { object().destroy(); }

}  // namespace game

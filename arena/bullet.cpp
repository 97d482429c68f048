/*
 * Turns one collision into damage, a hit effect and the bullet's own removal, in that order. The
 * damage goes straight to the struck object's EnemyHealth, while the effect depends on the contact
 * list. Timed removal and removal on impact share one routine, Destroy, which on_start schedules
 * by the name that describe registers.
 */
#include "arena/bullet.h"

#include <cmath>
#include <string>
#include "arena/enemy_health.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/services/log.h"

namespace game {

void Bullet::describe(ff::TypeBuilder<Bullet>& t) {
  t.field("DestroyBullet", &Bullet::DestroyBullet);
  t.field("HitEffect", &Bullet::HitEffect);
  t.field("Damage", &Bullet::Damage);
  t.routine("Destroy", &Bullet::Destroy);
  t.validate([](const Bullet& b, ff::Validation& v) {
    if (!b.HitEffect.is_set()) v.error("HitEffect", "A bullet needs the hit effect it leaves at each collision.");
    // NaN and infinity are refused because the value goes to TakeDamage unchanged; zero and
    // negative numbers pass this check.
    if (!std::isfinite(b.Damage)) v.error("Damage", "Damage must be a finite number.");
  });
}

void Bullet::on_start() {
  if (DestroyBullet) schedule("Destroy", kLifetime);
}

void Bullet::on_collision_begin(const ff::Collision& collision) {
  // A bullet that already ended at an earlier collision of this step strikes nothing more.
  if (object().destroy_pending()) return;
  ff::SceneObject& struck = collision.other->object();
  if (struck.compare_tag("Enemy")) {
    if (EnemyHealth* health = struck.get_component<EnemyHealth>())
      health->TakeDamage(Damage);
    else
      ff::log().error("arena", "The object '" + struck.path() + "' is tagged \"Enemy\" but has no EnemyHealth; the hit dealt no damage.");
  }
  // Calling front() on an empty list is undefined, so this case has to be split off before the
  // effect is placed.
  if (collision.contacts.empty()) {
    ff::log().warn("arena", "A bullet struck '" + struck.path() + "' without a contact point; no hit effect was left.");
  } else {
    ff::SceneObject& effect = engine().clone(*HitEffect, collision.contacts.front().point, ff::Quat::identity());
    effect.set_parent(&struck, true);  // moves with the struck object and goes with it
  }
  if (DestroyBullet) Destroy();
}

void Bullet::Destroy() { object().destroy(); }

}  // namespace game

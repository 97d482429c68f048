// Bullet: a solid projectile, the template a Spawn gun clones. The template carries its own
// motion (a dynamic rigid body launched along its forward axis, no gravity) and a solid
// collider, so the physics world reports a collision when it strikes something. At each
// collision begin it deals Damage to the struck object's EnemyHealth when that object is tagged
// "Enemy", clones HitEffect at the first contact point (no rotation) as a child of the struck
// object, keeping its world placement, and, with DestroyBullet set, removes itself at once.
// With DestroyBullet set it also removes itself 3 seconds after its first frame, whichever
// comes first. With DestroyBullet cleared nothing here removes it: each new collision deals
// Damage again and leaves another effect.
//
// Scene set-up: HitEffect a template that removes itself (Lifetime); Damage in enemy health
// units (0.1 by default).
//
// Pitfalls:
//  - A collision that brings no contact point still deals its damage and still removes the
//    bullet, but clones no hit effect; it is logged as a warning (tag "arena").
//  - Removal takes effect at the end of the frame; the bullet stops reacting at once, so a
//    second collision in the same step deals nothing.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace game {

class Bullet final : public ff::Component {
 public:
  FF_COMPONENT(Bullet)
  static void describe(ff::TypeBuilder<Bullet>& t);

  static constexpr float kLifetime = 3.0f;  // seconds after the first frame, with DestroyBullet

  // --- fields, in declared order ---
  bool DestroyBullet = true;
  ff::ObjectRef HitEffect;  // template cloned at each collision
  float Damage = 0.1f;      // per collision

  void on_start() override;   // schedules "Destroy" after kLifetime when DestroyBullet is set
  void on_collision_begin(const ff::Collision& collision) override;

 private:
  void Destroy();  // removes the bullet's own object
};

}  // namespace game

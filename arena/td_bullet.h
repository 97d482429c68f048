// TDBullet: damage carried by a particle stream (the stream of a Loop gun). It sits on the
// particle system's own object and reacts to the system's particle-hit notifications: once per
// notification for a struck object it refills its event list with the stream's collision events
// against that object, deals Damage to the object's EnemyHealth when the object is tagged
// "Enemy" (one call however many particles struck it), and clones HitEffect at the first
// event's point with no rotation and no parent. The stream itself stays; whether a particle
// dies at impact is the particle system's kill_on_hit setting.
//
// Scene set-up: a ParticleSystem with `collide` on, on the same object; HitEffect a template
// that removes itself (a Lifetime component); Damage in enemy health units (0.1 by default).
//
// Pitfalls:
//  - The event list is created once at start and refilled in place, so a hit allocates nothing
//    once the list has grown to the largest hit seen.
//  - A notification that brings no collision event still deals its damage (the enemy was
//    struck), but clones no hit effect, since there is no point to put it at; it is logged
//    once per component as a warning (tag "arena").
//  - DestroyBullet and Destroy are declared for designers; nothing in the game reads the flag
//    or calls the routine.
#pragma once
#include <vector>
#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/fx/particle_system.h"

namespace game {

class TDBullet final : public ff::Component {
 public:
  FF_COMPONENT(TDBullet)
  static void describe(ff::TypeBuilder<TDBullet>& t);

  // --- fields, in declared order ---
  bool DestroyBullet = true;   // read by nothing
  ff::ObjectRef HitEffect;     // template cloned at each hit
  float Damage = 0.1f;         // per hit notification

  void on_start() override;   // finds the particle system, creates the event list
  void on_particle_hit(ff::SceneObject& other) override;

  // --- reading ---
  const std::vector<ff::ParticleCollision>& collision_events() const { return collisionEvents; }

 private:
  void Destroy();  // removes the projectile's own object; no caller in the game

  ff::Ref<ff::ParticleSystem> part;
  std::vector<ff::ParticleCollision> collisionEvents;
  bool warned_no_event_ = false;
};

}  // namespace game

// EnemyHealth: one arena enemy's health, health bar, arrival effect, chase and death.
//
// An enemy waits inactive under its set until its wave is spawned. On activation it starts
// full, clones its spawn effect, finds its set and the avatar, and from then on turns toward
// the avatar every frame and walks toward it while it does not touch it. Projectiles lower
// its health through TakeDamage; the hit that takes Fill to 0 or below runs the death once:
// the avatar drops it from its targets, the set counts a kill, the death effect is cloned and
// the moving object is destroyed (at the end of the frame).
//
// Object layout it relies on (it walks the hierarchy):
//   set (EnemySet) -> holder -> enemy root -> hit object (this component + body collider
//   tagged "Enemy"). The set is the parent of the parent of this object's parent; the avatar
//   tracks the enemy root (this object's parent).
//
// Scene set-up (what the designer fills):
//   Speed        walking speed toward the avatar, units per second (2)
//   Bar          UIImage of the enemy's health bar
//   SpawnEffect  template cloned 5 units above the moving object at start (removes itself;
//                may be empty: no effect)
//   DeathEffect  template cloned 5 units above the moving object at death (likewise)
//   animator     Animator with "Hit" (Trigger) and "Attack" (Bool)
//   camerashake  optional CameraShake played at death
//   Hitcamshake  optional CameraShake played on every hit
//   m_parent     the moving object (the enemy root or the holder); turned, moved, destroyed
//
// Pitfalls:
//  - Contact with the avatar is a trigger contact with the collider tagged "Player": this
//    object's body collider must be a trigger toward the avatar's body, or the avatar's body
//    collider must be one (see the README's arena contact notes).
//  - Hits after the death but before the object is gone still lower Fill and play the hit
//    reaction; they never run the death again.
//  - A scene without a TopDownPlayer leaves `target` empty: the enemy then stands still and its
//    death tells no avatar. No EnemySet three levels up (the shooting range's loose enemies) is
//    a warning at start; the death then counts for no set.
//  - Fill is 0 until the enemy starts, so a hit that lands between activation and the first
//    frame cannot kill it before it has found its set and the avatar.
//  - Standing exactly over the avatar gives no direction to turn to: the facing is kept.
//  - The chase of every enemy of the engine is stepped in one pass (EnemyChase, enemy_chase.h,
//    says what that means for the order within a frame): the enemy has no on_frame of its own.
#pragma once
#include <cstdint>
#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/core/transform.h"
#include "platform/math/vec.h"

namespace ff {
struct LevelChaseColumns;
class Transform;
class Animator;
class CameraShake;
class Collider;
class UIImage;
}  // namespace ff

namespace game {

class EnemyChase;
class EnemySet;

class EnemyHealth final : public ff::Component {
 public:
  FF_COMPONENT(EnemyHealth)
  static void describe(ff::TypeBuilder<EnemyHealth>& t);

  static constexpr float kEffectRise = 5.0f;  // world units above the moving object for effects
  static constexpr float kTurnRate = 50.0f;   // slerp fraction per second of frame time

  // --- fields (their order in data is describe()'s) ---
  // What the chase pass reads of every enemy every frame comes first, in one 32-byte block, so
  // an enemy costs the pass one line of its component: m_parent, Speed, and the private target
  // and Moving.
  alignas(32) ff::ObjectRef m_parent;  // the moving object
  float Speed = 2;

 private:
  ff::ObjectRef target;  // the avatar's object; while absent the enemy neither turns nor walks
  bool Moving = true;

 public:
  ff::Ref<ff::UIImage> Bar;
  float Fill = 0;               // health; 1 at start, dies at 0 or below
  ff::ObjectRef SpawnEffect;    // template
  ff::ObjectRef DeathEffect;    // template
  ff::Ref<EnemySet> enemySet;   // state: found at start, three levels up
  ff::Ref<ff::Animator> animator;
  ff::Ref<ff::CameraShake> camerashake;  // may be empty
  ff::Ref<ff::CameraShake> Hitcamshake;  // may be empty

  // --- engine steps ---
  void on_create() override;   // its frames are the chase pass's
  void on_start() override;    // full health, set, spawn effect, avatar
  void on_trigger_begin(ff::Collider& other) override;  // "Player": stop, "Attack" on
  void on_trigger_end(ff::Collider& other) override;    // "Player": walk, "Attack" off

  // --- called by projectiles and the prototype ray gun ---
  // Fill -= damage, shown on Bar, "Hit" fired, Hitcamshake played; the hit that takes Fill
  // from above 0 to 0 or below runs the death (once).
  void TakeDamage(float damage);

  // --- reading ---
  bool moving() const { return Moving; }
  ff::ObjectRef target_object() const { return target; }

 private:
  friend class EnemyChase;
  // Where the avatar stands, as one chunk of the pass reads it: looked up once for each
  // avatar object the chunk's enemies name (nothing moves while a chunk reads).
  struct ChaseGoal {
    ff::ObjectId target{};
    bool looked = false;
    bool found = false;
    ff::Vec3 position;
  };
  // One frame of the chase, in parts for the pass (enemy_chase.cpp, where they are defined):
  // where the avatar stands (false: no avatar, nothing to do; looked up out of line when the
  // enemy names another avatar object than the last), then, once the lanes have turned and
  // stepped the enemy, what is left of setting its moving object when it is not the usual
  // finite turn and step while walking (`moving` is Moving as the chunk's read found it).
  bool chase_goal(ChaseGoal& goal) const;
  void look_for_goal(ChaseGoal& goal) const;
  static void apply_chase(ff::Transform& mover, const ff::Transform::PlacementMark& mark,
                          const ff::LevelChaseColumns& chunk, uint32_t i, bool moving);
  // The block the pass reads of `enemy` (an EnemyHealth), to ask for ahead.
  static const void* chase_reads(const ff::Component& enemy) { return &static_cast<const EnemyHealth&>(enemy).m_parent; }
  void Die();
  void clone_effect(const ff::ObjectRef& effect);  // 5 units above the moving object, no rotation
};

}  // namespace game

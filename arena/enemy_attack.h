// EnemyAttack: makes an enemy's blow hurt the avatar, but only while it can reach it.
//
// It sits on the object whose animation carries the blow: that object's Animator has an event
// on the "Attack" flag that calls Attack at the moment the blow lands, and a trigger collider
// in front of the enemy that says whether the avatar is within reach. A blow while the trigger
// does not touch the avatar's collider tagged "Player" misses.
//
// Scene set-up: on the same object, an Animator whose event {parameter "Attack", component
// "EnemyAttack", routine "Attack"} plays while the enemy touches the avatar (EnemyHealth sets
// the flag), and a trigger Collider, the reach of the blow.
//
// Pitfalls:
//  - The avatar is looked up at every activation; a scene without a TopDownPlayer makes every
//    blow miss (and says so once on the log, tag "arena").
//  - Keep this trigger off the object that carries EnemyHealth: components there receive every
//    contact of every collider on that object, and the reach would then stop the walk too.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace ff {
class Collider;
}

namespace game {

class TopDownPlayer;

class EnemyAttack final : public ff::Component {
 public:
  FF_COMPONENT(EnemyAttack)
  static void describe(ff::TypeBuilder<EnemyAttack>& t);

  static constexpr float kBlowDamage = 0.1f;  // in avatar health fractions: ten blows empty it

  void on_enable() override;  // finds the avatar
  void on_trigger_begin(ff::Collider& other) override;  // "Player": within reach
  void on_trigger_end(ff::Collider& other) override;    // "Player": out of reach

  // The blow, bound to the attack animation: TakeDamage(0.1) on the avatar while within reach.
  void Attack();

  // --- reading ---
  bool in_reach() const { return hit; }

 private:
  bool hit = false;  // the trigger touches the avatar's "Player" collider
  ff::Ref<TopDownPlayer> player;
  bool warned_no_player_ = false;
};

}  // namespace game

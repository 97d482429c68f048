// TopDownPlayer: the avatar the player steers through the arena with the floating joystick.
//
// It sits on the avatar's root object, beside the character body that moves it with collision
// and the range trigger that lists enemies. Its `Body` child carries the model and the collider
// tagged "Player"; it is the part that turns. Each fixed step (while CanMove holds) the stick
// moves the root at 20 units/s whatever the deflection, the body turns toward the travel heading
// with a damped spring while no enemy is listed, and aims horizontally at the first listed enemy
// while one is. The first enemy that enters range starts the rack's gun; RemoveEnemy stops it
// when the list empties. Health lives in Fill, shown on Bar; reaching 0 kills the avatar and the
// fail screen shows one second later; `retry` (a control's routine) hands over to the game core.
//
// Scene set-up (what the designer fills):
//   joystick    the on-screen FloatingJoystick
//   Body        child object with the model and a collider tagged "Player" (disabled on death)
//   animator    Animator with "Run" (Bool), "Shoot" (Bool) and "Dead" (Trigger)
//   Bar         UIImage of the health bar
//   Fill        start health (1 fills the bar)
//   FailScreen  inactive screen with a control bound to TopDownPlayer.retry
//   GameCanavs  the in-play interface, active during play
// The root object also needs a CharacterBody (looked up at start) and a trigger collider whose
// contacts with colliders tagged "Enemy" list the enemy's root (the struck object's parent).
// The scene needs exactly one ShootCtrl (found at start).
//
// Pitfalls:
//  - The rack's enabled flag is the avatar's alive flag: Die disables the ShootCtrl component,
//    which stops nothing by itself (Die stops the gun first).
//  - An enemy stays listed until RemoveEnemy takes it out; leaving the range changes nothing.
//    A listed enemy whose object vanished without RemoveEnemy is dropped from the list at the
//    next step rather than aimed at (and the gun stops if that empties the list).
//  - Damage after death keeps lowering Fill and the bar but never runs Die again.
//  - A dead avatar still lists enemies that come into range but never restarts the gun (its
//    in-flight bullets may have emptied the list after death).
#pragma once
#include <vector>
#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace ff {
class Animator;
class CharacterBody;
class Collider;
class FloatingJoystick;
class UIImage;
}  // namespace ff

namespace game {

class ShootCtrl;

class TopDownPlayer final : public ff::Component {
 public:
  FF_COMPONENT(TopDownPlayer)
  static void describe(ff::TypeBuilder<TopDownPlayer>& t);

  static constexpr float kMoveSpeed = 20.0f;     // units per second, whatever the deflection
  static constexpr float kTurnSmoothTime = 0.1f; // seconds of the damped body turn
  static constexpr float kFailDelay = 1.0f;      // seconds from death to the fail screen

  // --- fields, in declared order ---
  ff::Ref<ff::FloatingJoystick> joystick;
  ff::ObjectRef Body;
  ff::Ref<ff::Animator> animator;
  std::vector<ff::ObjectRef> Target;  // state: enemy roots in order of arrival, no duplicates
  bool CanMove = true;                // state: master switch of movement, turning and aiming
  ff::Ref<ff::UIImage> Bar;
  float Fill = 1;                     // designer start value; current health
  ff::ObjectRef FailScreen;
  ff::ObjectRef GameCanavs;

  // --- engine steps ---
  void on_start() override;   // finds the scene's ShootCtrl and the root's CharacterBody
  void on_fixed_step() override;  // movement and facing
  void on_trigger_begin(ff::Collider& other) override;  // target acquisition

  // --- called by other components ---
  // An enemy root leaves the list (no change if absent); an empty list then stops the gun and
  // clears "Shoot", also when `t` was not listed.
  void RemoveEnemy(ff::ObjectRef t);
  // Fill -= damage (no clamping), shown on the bar; Fill <= 0 while alive runs Die.
  void TakeDamage(float damage);
  // The fail screen's control: Failed of the game core when there is one, otherwise nothing.
  void retry();

  // --- reading ---
  bool alive() const;              // the rack is still enabled
  float turn_velocity() const { return TSV; }

 private:
  void Die();
  void Fail();  // scheduled by name, kFailDelay after Die
  void move_and_face(float dt);
  void drop_vanished_targets();

  ff::Ref<ShootCtrl> shootCtrl;
  ff::Ref<ff::CharacterBody> controller;
  float TSV = 0;  // degrees per second of the damped body turn
};

}  // namespace game

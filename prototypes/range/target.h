// Target: a target with float health that destroys a designer-chosen object (m_parent) when the
// health runs out. Nothing in the game calls TakeDamage; it is open to any gun.
// Pitfalls:
//  - Every hit that leaves the health at 0 or less runs Die again ("Die" on the log each
//    time) until the object is gone at the end of the frame; destroying it twice is harmless.
//  - A damage that is not a finite number is refused (ContractError): it would leave the
//    health unusable for every later comparison.
//  - m_enemyHealth is designer-visible and never read.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace game {

class Target final : public ff::Component {
 public:
  FF_COMPONENT(Target)
  static void describe(ff::TypeBuilder<Target>& t);

  // --- fields, in declared order ---
  ff::ObjectRef m_parent;       // destroyed on death
  float health = 50;
  ff::ObjectRef m_enemyHealth;  // never read

  void TakeDamage(float amount);

 private:
  void Die();
};

}  // namespace game

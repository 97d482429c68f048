// ShootableBox: a target with whole-number health that switches its own object off (it is not
// destroyed) when the health runs out. The laser gun (RaycastShootComplete) damages it.
// Pitfall: a negative damage raises the health; the sum saturates at the 32-bit limits rather
// than wrapping round.
#pragma once
#include <cstdint>
#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace game {

class ShootableBox final : public ff::Component {
 public:
  FF_COMPONENT(ShootableBox)
  static void describe(ff::TypeBuilder<ShootableBox>& t);

  int32_t currentHealth = 3;

  // currentHealth -= damageAmount; at 0 or less the box's object is switched off.
  void Damage(int32_t damageAmount);
};

}  // namespace game

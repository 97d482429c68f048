/*
 * Applies whole-number damage and switches the object off at zero or below.
 */
#include "prototypes/range/shootable_box.h"

#include <algorithm>
#include <limits>

namespace game {

void ShootableBox::describe(ff::TypeBuilder<ShootableBox>& t) { t.field("currentHealth", &ShootableBox::currentHealth); }

void ShootableBox::Damage(int32_t damageAmount) {
  // Widened to 64 bits before subtracting: 2147483647 minus -1 gives 2147483648, which the clamp
  // brings back to 2147483647.
  const int64_t health = static_cast<int64_t>(currentHealth) - damageAmount;
  currentHealth = static_cast<int32_t>(std::clamp<int64_t>(health, std::numeric_limits<int32_t>::min(),
                                                           std::numeric_limits<int32_t>::max()));
  if (currentHealth <= 0) object().set_active(false);
}

}  // namespace game

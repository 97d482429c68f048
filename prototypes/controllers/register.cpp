/*
 * Adds eight component types to the registry, one call per type; each type's own header is
 * included above because the class must be complete where its add call is instantiated, so a new
 * controller needs both an include and a call.
 */
#include "prototypes/controllers/register.h"

#include "platform/core/registry.h"
#include "prototypes/controllers/aim_ctrl.h"
#include "prototypes/controllers/character_movement.h"
#include "prototypes/controllers/mouse_look.h"
#include "prototypes/controllers/player_look.h"
#include "prototypes/controllers/player_moves.h"
#include "prototypes/controllers/swipe.h"
#include "prototypes/controllers/swipe_test.h"
#include "prototypes/controllers/view_drag.h"

namespace game {

void register_controller_components(ff::ComponentRegistry& registry) {
  registry.add<characterMovement>();
  registry.add<PlayerLook>();
  registry.add<ViewDrag>();
  registry.add<MouseLook>();
  registry.add<AimCtrl>();
  registry.add<PlayerMoves>();
  registry.add<Swipe>();
  registry.add<SwipeTest>();
}

}  // namespace game

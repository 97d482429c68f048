/*
 * Adds the forge component types to the caller's registry; a new one needs its own line.
 */
#include "forge/register.h"

#include "forge/game_controller.h"
#include "forge/obj_movement.h"
#include "platform/core/registry.h"

namespace game {

void register_forge_components(ff::ComponentRegistry& registry) {
  registry.add<GameController>();
  registry.add<ObjMovement>();
}

}  // namespace game

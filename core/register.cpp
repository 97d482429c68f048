/*
 * Adds the core component types to the given registry; a new one needs its own line here for
 * scenes to name it.
 */
#include "core/register.h"

#include "core/attribution_start.h"
#include "core/event_manager.h"
#include "core/ga_core.h"
#include "core/game_core.h"
#include "platform/core/registry.h"

namespace game {

void register_core_components(ff::ComponentRegistry& registry) {
  registry.add<GameCore>();
  registry.add<EventManager>();
  registry.add<GACore>();
  registry.add<AttributionStart>();
  registry.add<AttributionAgent>();
}

}  // namespace game

/*
 * Builds the four engine modules on one engine and fills a component registry through five
 * registration calls. The host builds the modules first, then registers the game's components, and
 * both must be done before scene data that names those types is loaded.
 */
#include "app/headless/modules.h"

#include "arena/register.h"
#include "core/register.h"
#include "forge/register.h"
#include "platform/core/engine.h"
#include "platform/fx/fx_module.h"
#include "platform/input/input_module.h"
#include "platform/physics/physics_system.h"
#include "platform/ui/ui_module.h"
#include "prototypes/controllers/register.h"
#include "prototypes/range/register.h"

namespace ff::app {

// C++ runs these initialisers in the order modules.h declares the members, whatever order they are
// written in here, so reordering the declarations changes the install order.
EngineModules::EngineModules(Engine& engine)
    : input_(install_input(engine)),
      physics_(install_physics(engine)),
      fx_(install_fx(engine)),
      ui_(install_ui(engine)) {}

// Members end in reverse: the UI (which reads input) unhooks first, input last.
EngineModules::~EngineModules() = default;

Input& EngineModules::input() { return input_->input(); }

void register_game_components(ComponentRegistry& registry) {
  game::register_core_components(registry);
  game::register_forge_components(registry);
  game::register_arena_components(registry);
  game::register_controller_components(registry);
  game::register_range_components(registry);
}

}  // namespace ff::app

// Registers the components of the progress and scene flow (game core, relay, analytics core,
// attribution start-up) so that scene data can name them. Called once by the host.
#pragma once

namespace ff {
class ComponentRegistry;
}

namespace game {

void register_core_components(ff::ComponentRegistry& registry);

}  // namespace game

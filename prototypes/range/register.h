// Registers the prototype shooting range (ray guns, shootable boxes and targets, the ray viewer
// and the test spawner) so that scene data can name them. Called once by the host.
#pragma once

namespace ff {
class ComponentRegistry;
}

namespace game {

void register_range_components(ff::ComponentRegistry& registry);

}  // namespace game

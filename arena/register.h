// Registers the arena's components (avatar, weapon rack and guns, projectiles, enemies, waves,
// tutorial prompts and decorations) so that scene data can name them. Called once by the host.
#pragma once

namespace ff {
class ComponentRegistry;
}

namespace game {

void register_arena_components(ff::ComponentRegistry& registry);

}  // namespace game

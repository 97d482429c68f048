// Registers the forge's components (GameController, ObjMovement) so that scene data can name
// them. Called once by the host.
#pragma once

namespace ff {
class ComponentRegistry;
}

namespace game {

void register_forge_components(ff::ComponentRegistry& registry);

}  // namespace game

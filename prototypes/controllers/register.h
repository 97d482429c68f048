// Registers the prototype controllers (touch drag, touch look, view drag, mouse look, joystick
// aim, drag rotation, swipes) so that scene data can name them. Called once by the host.
#pragma once

namespace ff {
class ComponentRegistry;
}

namespace game {

void register_controller_components(ff::ComponentRegistry& registry);

}  // namespace game

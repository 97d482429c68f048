// Where an object is on the screen, for pressing it as a person would (the script's
// press_object, the autoplay player): the centre of its UI rectangle for a UI element, else
// the main camera's projection of its world position. Pixels from the bottom-left corner.
#pragma once
#include <optional>
#include <string>
#include "platform/math/vec.h"

namespace ff {
class Engine;
class SceneObject;
}  // namespace ff

namespace ff::app {

// nullopt, with `why` set to a sentence, when the object has no UI rectangle and no main camera
// sees it (no camera, or the point is behind it).
std::optional<Vec2> screen_position_of(Engine& engine, const SceneObject& object, std::string& why);

}  // namespace ff::app

/*
 * Takes the centre of the object's UIRect if it has one, which needs no camera, and otherwise
 * projects its world position through the main camera.
 */
#include "app/headless/screen_position.h"

#include "platform/core/engine.h"
#include "platform/fx/camera.h"
#include "platform/ui/ui_rect.h"

namespace ff::app {

std::optional<Vec2> screen_position_of(Engine& engine, const SceneObject& object, std::string& why) {
  if (const UIRect* rect = object.get_component<UIRect>()) return rect->screen_rect().center();
  const Camera* camera = Camera::main(engine);
  if (!camera) {
    why = "it is not a UI element and the scene has no active camera";
    return std::nullopt;
  }
  Vec3 p = camera->world_to_screen(object.transform().position());
  // Negated so that a NaN depth is refused along with zero.
  if (!(p.z > 0)) {
    why = "it is behind the main camera";
    return std::nullopt;
  }
  return Vec2{p.x, p.y};
}

}  // namespace ff::app

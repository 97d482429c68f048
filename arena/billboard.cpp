#include "arena/billboard.h"

#include "platform/core/engine.h"
#include "platform/fx/camera.h"
#include "platform/services/log.h"

namespace game {

void Billboard::describe(ff::TypeBuilder<Billboard>& t) { t.field("cam", &Billboard::cam); }

void Billboard::on_late_frame() {
  const ff::SceneObject* camera = cam.get();
  if (!camera && !cam.is_set())
    if (const ff::Camera* main = ff::Camera::main(engine())) camera = &main->object();
  if (!camera) {
    if (!warned_no_camera_) {
      warned_no_camera_ = true;
      ff::log().error("arena", "The billboard on '" + object().path() + "' has no camera to face: " +
                                   (cam.is_set() ? "its cam object is gone." : "cam is unset and the scene has no main camera."));
    }
    return;
  }
  ff::Transform& self = transform();
  self.look_at(self.position() + camera->transform().forward(), ff::Vec3::up());
}

}  // namespace game

/*
 * Hands the designer's flag sum to the Camera beside it, once at creation and again each time the
 * routine runs. The camera is looked up afresh at every call instead of being kept, so one missing
 * at that moment ends in a ContractError.
 */
#include "arena/camera_depth_texture_mode.h"

#include <string>
#include "platform/core/errors.h"
#include "platform/fx/camera.h"

namespace game {

void CameraDepthTextureMode::describe(ff::TypeBuilder<CameraDepthTextureMode>& t) {
  t.field("depthTextureMode", &CameraDepthTextureMode::depthTextureMode);
  t.routine("SetCameraDepthTextureMode", &CameraDepthTextureMode::SetCameraDepthTextureMode);
  t.validate([](const CameraDepthTextureMode& m, ff::Validation& v) {
    // The sign is tested before the cast to unsigned. The mask then keeps only bits outside the
    // permitted ones: 6 (2 + 4) leaves nothing and passes, 8 leaves a bit and is refused.
    if (m.depthTextureMode < 0 || (static_cast<uint32_t>(m.depthTextureMode) & ~ff::kAllDepthTextureBits) != 0)
      v.error("depthTextureMode", "The depth texture flags are 1 (depth), 2 (depth and normals) and 4 (motion "
                                  "vectors), added together; " + std::to_string(m.depthTextureMode) + " is not such a sum.");
    if (!m.object().get_component<ff::Camera>())
      v.error("", "The depth texture setting needs a Camera on the same object.");
  });
}

void CameraDepthTextureMode::on_create() { SetCameraDepthTextureMode(); }

void CameraDepthTextureMode::SetCameraDepthTextureMode() {
  ff::Camera* camera = object().get_component<ff::Camera>();
  if (!camera) throw ff::ContractError("The depth texture setting on '" + object().path() + "' has no Camera on its object.");
  camera->set_depth_texture_mode(static_cast<ff::DepthTextureMode>(depthTextureMode));
}

}  // namespace game

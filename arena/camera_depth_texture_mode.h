// CameraDepthTextureMode: tells the camera on its own object which extra screen textures to
// render, as soon as the component is created. depthTextureMode is a set of flags: 1 depth,
// 2 depth and normals, 4 motion vectors, combined by adding them; 0 asks for none.
//
// Pitfalls:
//  - The camera must be on the same object, and the value must use only the bits 1, 2 and 4;
//    both are checked at load.
//  - Changing the value at run time takes effect at the next SetCameraDepthTextureMode.
#pragma once
#include <cstdint>
#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace game {

class CameraDepthTextureMode final : public ff::Component {
 public:
  FF_COMPONENT(CameraDepthTextureMode)
  static void describe(ff::TypeBuilder<CameraDepthTextureMode>& t);

  void on_create() override;  // SetCameraDepthTextureMode

  // Sets the camera's extra-texture flags to depthTextureMode.
  void SetCameraDepthTextureMode();

  int32_t depth_texture_mode() const { return depthTextureMode; }
  void set_depth_texture_mode(int32_t flags) { depthTextureMode = flags; }  // the designer's value

 private:
  int32_t depthTextureMode = 0;  // flags: 1 depth, 2 depth and normals, 4 motion vectors
};

}  // namespace game

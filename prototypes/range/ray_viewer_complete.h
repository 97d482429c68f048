// RayViewerComplete: a development aid that draws the aiming ray of a camera, for one frame at
// a time, as a green debug line from the camera's viewport centre along its forward axis,
// weaponRange long. The camera is the one on this object or its nearest ancestor, looked up at
// the start (and checked when the scene loads).
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/fx/camera.h"

namespace game {

class RayViewerComplete final : public ff::Component {
 public:
  FF_COMPONENT(RayViewerComplete)
  static void describe(ff::TypeBuilder<RayViewerComplete>& t);

  float weaponRange = 50;

  void on_start() override;
  void on_frame() override;

 private:
  ff::Ref<ff::Camera> fpsCam;
};

}  // namespace game

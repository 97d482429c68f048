/*
 * Pans the object by re-deriving its position from the press anchor on every dragged frame, so
 * rounding errors do not pile up.
 */
#include "prototypes/controllers/view_drag.h"

#include "platform/core/engine.h"
#include "platform/core/errors.h"
#include "platform/fx/camera.h"
#include "platform/input/input.h"

namespace game {

void ViewDrag::describe(ff::TypeBuilder<ViewDrag>& t) {
  t.state("hit_position", &ViewDrag::hit_position);
  t.state("current_position", &ViewDrag::current_position);
  t.state("camera_position", &ViewDrag::camera_position);
  t.field("z", &ViewDrag::z);
}

void ViewDrag::on_frame() {
  const ff::InputSnapshot& input = engine().service<ff::Input>().snapshot();
  const ff::Vec2 mouse = input.mouse_position();
  if (input.mouse_down(0)) {
    hit_position = {mouse.x, mouse.y, 0};
    camera_position = transform().position();
    anchored_ = true;
  }
  if (input.mouse_held(0) && anchored_) {
    current_position = {mouse.x, mouse.y, 0};
    LeftMouseDrag();
  }
}

void ViewDrag::LeftMouseDrag() {
  const ff::Camera* camera = ff::Camera::main(engine());
  if (!camera) throw ff::ContractError("ViewDrag on '" + object().path() + "' needs a main camera to follow the pointer.");
  // on_frame stores the pointer with z 0, so the depth must be filled in before the conversions
  // below.
  hit_position.z = camera_position.y;
  current_position.z = camera_position.y;
  const ff::Vec3 a = camera->screen_to_world(current_position);
  const ff::Vec3 b = camera->screen_to_world(hit_position);
  // A camera shift common to both points cancels in a - b. Example in x: anchor 10, pointer at
  // world 7 now and 4 at the press, gives 10 - 3 = 7.
  transform().set_position(camera_position + (a - b) * -1.0f);
}

}  // namespace game

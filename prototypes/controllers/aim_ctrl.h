// AimCtrl: the on-screen floating joystick turns this object within designer-set limits, with
// the joystick's effect fading while the pointer is held still.
//
// Every frame: in = GetInput(); wanted = in * sensitivity; rotation += wanted * frame time;
// rotation.x is clamped to HorizontalLock, then rotation.y to VerticalLock (a value below the
// lock's x becomes x, otherwise one above its y becomes y); local Euler angles =
// (rotation.y, rotation.x, 0). Clamping after accumulating keeps rotation inside the locks, so
// pushing against a lock and then back moves away from it at once.
//
// GetInput: the joystick's direction with its vertical part negated. While the primary mouse
// button is held, a pointer less than 10 pixels from LastMousePosition fades the input: LagTime
// falls by 0.4 per second (full to none in 2.5 s) and scales it; a pointer 10 pixels or more
// away restores LagTime to 1 and becomes the new anchor. LagTime is not reset on release.
//
// Maintained, not applied: `velocity` eases toward the wanted velocity at `acceleration`
// (look_update.h); the turn follows this frame's input directly.
// Pitfalls:
//  - A lock whose lower bound exceeds its upper pins the angle to the lower bound whenever it
//    is below it, otherwise to the upper bound.
//  - A joystick at rest gives no turn whatever LagTime is.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/input/floating_joystick.h"
#include "platform/math/vec.h"

namespace game {

class AimCtrl final : public ff::Component {
 public:
  FF_COMPONENT(AimCtrl)
  static void describe(ff::TypeBuilder<AimCtrl>& t);

  static constexpr float kStillRadius = 10.0f;  // pixels: closer than this is "held still"
  static constexpr float kFadeRate = 0.4f;      // LagTime lost per second held still

  // --- designer fields ---
  ff::Vec2 acceleration;    // as in MouseLook
  ff::Vec2 sensitivity;     // as in MouseLook
  ff::Vec2 HorizontalLock;  // yaw limits: x lower, y upper
  ff::Vec2 VerticalLock;    // pitch limits: x lower, y upper
  ff::Ref<ff::FloatingJoystick> joystick;
  // --- state ---
  ff::Vec2 rotation;           // accumulated, clamped yaw (x) and pitch (y)
  ff::Vec2 velocity;           // smoothed angular velocity (maintained, not applied)
  ff::Vec2 LastMousePosition;  // anchor of the hold-still test, screen pixels
  float LagTime = 1;           // fade factor, 0..1

  void on_frame() override;

 private:
  ff::Vec2 GetInput();
};

}  // namespace game

// MouseLook: the mouse's movement axes turn this object, without limits.
//
// Every frame: in = ("Mouse X", "Mouse Y") of this frame; wanted = in * sensitivity;
// rotation += wanted * frame time; local Euler angles = (rotation.y, rotation.x, 0)
// (look_update.h). rotation starts at (0, 0) whatever the object's placement, so the first
// frame overwrites its local angles.
//
// Maintained, not applied: `velocity` eases toward the wanted velocity at `acceleration`, and
// `lastInputEvent` holds the last input that moved the mouse (or any input once
// `inputLagPeriod` passed without one), with `ipnutLagTimer` the time since it was refreshed.
// The turn follows this frame's axes directly, so `acceleration` and `inputLagPeriod` change
// nothing visible; they are kept so that an eased or lag-bridging look can be built on them.
// Pitfall: with no mouse movement the object keeps its angles; the angles grow without bound.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/math/vec.h"

namespace game {

class MouseLook final : public ff::Component {
 public:
  FF_COMPONENT(MouseLook)
  static void describe(ff::TypeBuilder<MouseLook>& t);

  // --- designer fields ---
  ff::Vec2 acceleration;      // per-axis rate limit of `velocity`, degrees per second squared
  ff::Vec2 sensitivity;       // degrees per second per axis unit
  float inputLagPeriod = 0;   // seconds an input is held before a still frame may replace it
  // --- state ---
  ff::Vec2 rotation;          // accumulated yaw (x) and pitch (y)
  ff::Vec2 velocity;          // smoothed angular velocity (maintained, not applied)
  ff::Vec2 lastInputEvent;    // held last input (maintained, not applied)
  float ipnutLagTimer = 0;    // seconds since lastInputEvent was refreshed

  void on_frame() override;

 private:
  ff::Vec2 GetInput();
};

}  // namespace game

// PlayerLook: a one-finger drag turns this object, yaw from the horizontal distance and pitch
// from the vertical distance since the finger came down.
//
// At the start the angles and the object's world rotation are reset. When touch 0 begins, its
// position and the current angles become the gesture's start; each movement of touch 0 sets
//   xAngle = xAngleTemp + dx * 180 / screen width     (a full-width drag turns 180 degrees)
//   yAngle = yAngleTemp + dy * 90 / screen height     (a full-height drag pitches 90 degrees)
// and the world rotation to Euler (-yAngle, xAngle, 0). The angles follow the drag's total
// distance, not its per-frame steps, so a still finger keeps the angle and a finger back at
// its start restores the start angles. There is no clamp.
// Pitfalls:
//  - Touches only, on every platform: a mouse never turns the object.
//  - Only touch 0 counts; a second finger is ignored.
//  - m_bMouseTracking and m_bDragging are designer-visible but unused.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/math/vec.h"

namespace game {

class PlayerLook final : public ff::Component {
 public:
  FF_COMPONENT(PlayerLook)
  static void describe(ff::TypeBuilder<PlayerLook>& t);

  // --- fields, in declared order (all designer-visible) ---
  ff::Vec3 FirstPoint;    // screen position where touch 0 began (z = 0)
  ff::Vec3 SecondPoint;   // screen position of touch 0 at its latest movement (z = 0)
  float xAngle = 0;       // yaw, degrees
  float yAngle = 0;       // pitch value, degrees; the object turns by its negative about x
  float xAngleTemp = 0;   // xAngle when the current touch began
  float yAngleTemp = 0;   // yAngle when the current touch began
  bool m_bMouseTracking = false;  // unused
  bool m_bDragging = false;       // unused

  void on_start() override;
  void on_frame() override;
};

}  // namespace game

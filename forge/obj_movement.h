// ObjMovement: the idle swing of a pickable forge item, and the marks a pick leaves on it.
//
// Each frame, while rotateThisObject is set, every axis whose rotatingSpeed is not 0 follows a
// triangle wave of the game clock: angles.a = ping_pong(now * rotatingSpeed.a, endAngles.a) -
// beginAngles.a, so it runs between -beginAngles.a and endAngles.a - beginAngles.a with a period
// of 2 * endAngles.a / rotatingSpeed.a seconds. An axis with speed 0 keeps its angle. The
// result becomes the world Euler angles of objectToRotate. Because the clock is the engine's
// game time, items with equal settings swing in step.
// Pitfalls:
//  - A pick clears rotateThisObject for good: nothing turns the swing back on.
//  - objectToRotate becomes this object at start only when rotateThisObject is set then;
//    otherwise the designer's value stays.
//  - A swinging axis needs a positive endAngles (the wave's length); this is checked at load.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/math/vec.h"

namespace game {

class ObjMovement final : public ff::Component {
 public:
  FF_COMPONENT(ObjMovement)
  static void describe(ff::TypeBuilder<ObjMovement>& t);

  // --- fields, in declared order ---
  ff::ObjectRef objectToRotate;  // replaced at start when rotateThisObject is set
  bool rotateThisObject = false;
  ff::Vec3 rotatingSpeed;        // per-axis factor on the clock; 0 leaves the axis alone
  ff::Vec3 beginAngles;          // degrees subtracted from the wave
  ff::Vec3 endAngles;            // degrees: the wave's length per axis
  ff::Vec3 angles;               // state: the world Euler angles last applied
  bool PickedObj = false;        // set by a pick; nothing depends on it

  void on_create() override;
  void on_start() override;
  void on_frame() override;

  // The angles of the swing at game time `now`, starting from `previous` (axes with speed 0).
  ff::Vec3 swing_at(double now, ff::Vec3 previous) const;
};

}  // namespace game

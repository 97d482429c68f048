/*
 * Turns the object from the floating joystick, one on_frame at a time. GetInput reads the stick
 * and weakens it while the held pointer rests; the shared look functions then scale the result,
 * add it to rotation and write the angles. LagTime and LastMousePosition carry the fade from one
 * frame to the next.
 */
#include "prototypes/controllers/aim_ctrl.h"

#include <algorithm>
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "prototypes/controllers/look_update.h"

namespace game {

void AimCtrl::describe(ff::TypeBuilder<AimCtrl>& t) {
  t.field("acceleration", &AimCtrl::acceleration);
  t.field("sensitivity", &AimCtrl::sensitivity);
  t.field("HorizontalLock", &AimCtrl::HorizontalLock);
  t.field("VerticalLock", &AimCtrl::VerticalLock);
  t.field("joystick", &AimCtrl::joystick);
  t.state("rotation", &AimCtrl::rotation);
  t.state("velocity", &AimCtrl::velocity);
  t.state("LastMousePosition", &AimCtrl::LastMousePosition);
  t.state("LagTime", &AimCtrl::LagTime);
  t.validate([](const AimCtrl& a, ff::Validation& v) {
    if (!ff::is_finite(a.sensitivity)) v.error("sensitivity", "The aim sensitivity must be finite numbers.");
    // A negative acceleration would give look::smooth_velocity a negative step.
    if (!(ff::is_finite(a.acceleration) && a.acceleration.x >= 0 && a.acceleration.y >= 0))
      v.error("acceleration", "The aim acceleration must be numbers of at least 0.");
    if (!ff::is_finite(a.HorizontalLock)) v.error("HorizontalLock", "The yaw limits must be finite numbers.");
    if (!ff::is_finite(a.VerticalLock)) v.error("VerticalLock", "The pitch limits must be finite numbers.");
    if (!a.joystick.is_set()) v.error("joystick", "The aim needs the floating joystick it reads.");
  });
}

void AimCtrl::on_frame() {
  const float dt = engine().delta_time();
  const ff::Vec2 in = GetInput();
  const ff::Vec2 wanted = look::wanted_velocity(in, sensitivity);
  look::smooth_velocity(velocity, wanted, acceleration, dt);
  look::accumulate(rotation, wanted, dt);
  // For example, 44 degrees plus 100 degrees per second over 0.02 s is 46, which a lock of (-45,
  // 45) brings back to 45.
  rotation.x = look::clamp_to_lock(rotation.x, HorizontalLock);
  rotation.y = look::clamp_to_lock(rotation.y, VerticalLock);
  look::apply(transform(), rotation);
}

ff::Vec2 AimCtrl::GetInput() {
  const ff::Vec2 d = joystick->direction();
  const ff::Vec2 in{d.x, -d.y};
  const ff::InputSnapshot& input = engine().service<ff::Input>().snapshot();
  // Without the button the stick acts at full strength, and both the anchor and LagTime wait
  // unchanged for the next hold.
  if (!input.mouse_held(0)) return in;
  const ff::Vec2 m = input.mouse_position();
  // The distance is measured from the anchor, not from last frame's position, so a slow drift
  // still adds up to 10 pixels and ends the fade.
  if (ff::distance(m, LastMousePosition) < kStillRadius) {
    LagTime = std::max(LagTime - kFadeRate * engine().delta_time(), 0.0f);
    return in * LagTime;
  }
  LagTime = 1;
  LastMousePosition = m;
  return in;
}

}  // namespace game

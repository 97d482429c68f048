/*
 * Turns the object by the mouse axes, with no limit on the angles. on_frame takes the pair from
 * GetInput, scales it by sensitivity and adds it to rotation through the shared look functions.
 * GetInput also keeps a record of the last input and its age, which does not alter the pair it
 * returns.
 */
#include "prototypes/controllers/mouse_look.h"

#include <cmath>
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "prototypes/controllers/look_update.h"

namespace game {
namespace {

// Axis values this close to zero count as no movement.
constexpr float kStillAxis = 1e-6f;

}  // namespace

void MouseLook::describe(ff::TypeBuilder<MouseLook>& t) {
  t.field("acceleration", &MouseLook::acceleration);
  t.field("sensitivity", &MouseLook::sensitivity);
  t.field("inputLagPeriod", &MouseLook::inputLagPeriod);
  t.state("rotation", &MouseLook::rotation);
  t.state("velocity", &MouseLook::velocity);
  t.state("lastInputEvent", &MouseLook::lastInputEvent);
  t.state("ipnutLagTimer", &MouseLook::ipnutLagTimer);
  t.validate([](const MouseLook& m, ff::Validation& v) {
    if (!ff::is_finite(m.sensitivity)) v.error("sensitivity", "The look sensitivity must be finite numbers.");
    if (!(ff::is_finite(m.acceleration) && m.acceleration.x >= 0 && m.acceleration.y >= 0))
      v.error("acceleration", "The look acceleration must be numbers of at least 0.");
    if (!(std::isfinite(m.inputLagPeriod) && m.inputLagPeriod >= 0))
      v.error("inputLagPeriod", "The input hold period must be a number of seconds of at least 0.");
  });
}

void MouseLook::on_frame() {
  const float dt = engine().delta_time();
  const ff::Vec2 in = GetInput();
  const ff::Vec2 wanted = look::wanted_velocity(in, sensitivity);
  look::smooth_velocity(velocity, wanted, acceleration, dt);
  // An axis value of 2 at sensitivity 100 over a 0.02 s frame adds 4 degrees.
  look::accumulate(rotation, wanted, dt);
  look::apply(transform(), rotation);
}

ff::Vec2 MouseLook::GetInput() {
  // The timer advances before the test below, so the current frame's time counts toward the
  // period.
  ipnutLagTimer += engine().delta_time();
  const ff::InputSnapshot& input = engine().service<ff::Input>().snapshot();
  const ff::Vec2 in{input.axis(ff::kAxisMouseX), input.axis(ff::kAxisMouseY)};
  const bool moved = std::fabs(in.x) > kStillAxis || std::fabs(in.y) > kStillAxis;
  // With a period of 0.1 s and still frames of 0.04 s, the timer reads 0.04, 0.08, then 0.12, and
  // the third frame replaces the held input. A period of 0 refreshes it every frame.
  if (moved || ipnutLagTimer >= inputLagPeriod) {
    lastInputEvent = in;
    ipnutLagTimer = 0;
  }
  return in;
}

}  // namespace game

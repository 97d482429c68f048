/*
 * Keeps its own angle, advances it by frame time and writes it over the object's rotation each
 * frame.
 */
#include "arena/rotation.h"

#include <cmath>
#include "platform/core/engine.h"

namespace game {

void Rotation::describe(ff::TypeBuilder<Rotation>& t) {
  t.state("rotZ", &Rotation::rotZ);
  t.field("RotationSpeed", &Rotation::RotationSpeed);
  t.field("ClockwiseRotation", &Rotation::ClockwiseRotation);
  t.validate([](const Rotation& r, ff::Validation& v) {
    if (!std::isfinite(r.RotationSpeed)) v.error("RotationSpeed", "The spin speed must be a finite number of degrees per second.");
  });
}

void Rotation::on_frame() {
  const float step = RotationSpeed * engine().delta_time();
  // At 90 degrees per second and a 0.02 second frame the step is 1.8: clockwise goes from 0 to
  // -1.8. A negative speed reverses both directions.
  rotZ = ClockwiseRotation ? rotZ - step : rotZ + step;
  transform().set_euler({0, 0, rotZ});
}

}  // namespace game

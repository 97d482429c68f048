// Rotation: a spinner. Every frame it turns its object about the world z axis by RotationSpeed
// degrees per second of frame time, decreasing the angle when ClockwiseRotation is set and
// increasing it otherwise. The object's world rotation is set to (0, 0, rotZ) outright, so any
// other rotation the object had (from data or from other code) is replaced.
//
// Pitfall: rotZ accumulates without wrapping; single precision keeps it exact enough for hours
// of play at decoration speeds, and the rotation only depends on it modulo 360.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace game {

class Rotation final : public ff::Component {
 public:
  FF_COMPONENT(Rotation)
  static void describe(ff::TypeBuilder<Rotation>& t);

  // --- fields, in declared order (rotZ is private below) ---
  float RotationSpeed = 0;         // degrees per second
  bool ClockwiseRotation = false;  // true: the angle decreases

  void on_frame() override;

  float angle() const { return rotZ; }

 private:
  float rotZ = 0;  // degrees about z, from 0 each time the scene opens
};

}  // namespace game

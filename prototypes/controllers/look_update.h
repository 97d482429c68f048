// The update that MouseLook and AimCtrl share: an input pair becomes a wanted angular velocity
// (input times sensitivity, degrees per second per axis), the yaw/pitch pair `rotation`
// accumulates it over the frame, and the object's local Euler angles become (pitch, yaw, 0).
//
// Alongside, `velocity` is kept as a smoothed copy of the wanted velocity: each frame each axis
// moves toward the wanted value by at most acceleration * frame time, landing on it rather than
// overshooting. It is maintained but never applied: the turn follows this frame's input
// directly, which is how these controllers are meant to feel. A later change that wants eased
// turning can turn `rotation` by `velocity` instead; the state is already there.
// In a 2D angle pair x is the yaw (about y) and y the pitch (about x).
#pragma once
#include "platform/math/vec.h"

namespace ff {
class Transform;
}

namespace game::look {

// Wanted angular velocity from one input pair.
ff::Vec2 wanted_velocity(ff::Vec2 input, ff::Vec2 sensitivity);
// Moves `velocity` toward `wanted`, per axis by at most acceleration * dt.
void smooth_velocity(ff::Vec2& velocity, ff::Vec2 wanted, ff::Vec2 acceleration, float dt);
// rotation += wanted * dt.
void accumulate(ff::Vec2& rotation, ff::Vec2 wanted, float dt);
// A value below lock.x becomes lock.x; otherwise a value above lock.y becomes lock.y. (A lock
// whose lower bound exceeds its upper pins the value to one bound or the other.)
float clamp_to_lock(float value, ff::Vec2 lock);
// Local Euler angles (rotation.y, rotation.x, 0): the pitch about x, the yaw about y, no roll.
void apply(ff::Transform& transform, ff::Vec2 rotation);

}  // namespace game::look

/*
 * Holds the stateless steps of a look update; callers own rotation and velocity and pass them in
 * by reference.
 */
#include "prototypes/controllers/look_update.h"

#include "platform/core/transform.h"
#include "platform/math/functions.h"

namespace game::look {

ff::Vec2 wanted_velocity(ff::Vec2 input, ff::Vec2 sensitivity) { return {input.x * sensitivity.x, input.y * sensitivity.y}; }

// From 0 toward 30 with acceleration 100 and dt 0.02, the velocity rises by 2 per call and arrives
// after 15.
void smooth_velocity(ff::Vec2& velocity, ff::Vec2 wanted, ff::Vec2 acceleration, float dt) {
  velocity.x = ff::move_towards(velocity.x, wanted.x, acceleration.x * dt);
  velocity.y = ff::move_towards(velocity.y, wanted.y, acceleration.y * dt);
}

void accumulate(ff::Vec2& rotation, ff::Vec2 wanted, float dt) { rotation += wanted * dt; }

float clamp_to_lock(float value, ff::Vec2 lock) {
  if (value < lock.x) return lock.x;
  if (value > lock.y) return lock.y;
  return value;
}

// The components swap places here because yaw is stored first but turns about y.
void apply(ff::Transform& transform, ff::Vec2 rotation) { transform.set_local_euler({rotation.y, rotation.x, 0}); }

}  // namespace game::look

#include "platform/math/functions.h"

#include <algorithm>
#include <cmath>

namespace ff {

namespace {

// Below this the spring's stiffness would overflow; a zero smoothing time means "snap".
constexpr float kMinSmoothTime = 0.0001f;

// v wrapped into [0, length); length must be positive.
float wrap(float v, float length) {
  float r = v - std::floor(v / length) * length;
  return std::clamp(r, 0.0f, length);
}

}  // namespace

float atan2_deg(float y, float x) { return std::atan2(y, x) * kRadToDeg; }

float clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

float clamp01(float v) { return clamp(v, 0.0f, 1.0f); }

float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }

float delta_angle(float current, float target) {
  float d = wrap(target - current, 360.0f);
  return d > 180.0f ? d - 360.0f : d;
}

float move_towards(float current, float target, float max_delta) {
  float diff = target - current;
  if (std::fabs(diff) <= max_delta) return target;
  return current + std::copysign(max_delta, diff);
}

template <class V>
static V move_towards_vec(V current, V target, float max_delta) {
  V diff = target - current;
  float dist = diff.length();
  if (dist <= max_delta || dist == 0.0f) return target;
  return current + diff * (max_delta / dist);
}

Vec2 move_towards(Vec2 current, Vec2 target, float max_delta) {
  return move_towards_vec(current, target, max_delta);
}

Vec3 move_towards(Vec3 current, Vec3 target, float max_delta) {
  return move_towards_vec(current, target, max_delta);
}

float smooth_damp(float current, float target, float& velocity, float smooth_time, float dt) {
  // No time passed: nothing moves (and the overshoot guard below would divide by zero).
  if (!(dt > 0.0f)) return current;
  smooth_time = std::max(kMinSmoothTime, smooth_time);
  // One exact step of a critically damped spring, with e^-x replaced by a cheap rational fit.
  float omega = 2.0f / smooth_time;
  float x = omega * dt;
  float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * decay;
  float output = target + (change + temp) * decay;
  // The fit can carry the value past the target on long frames; a spring must never overshoot.
  if ((target - current > 0.0f) == (output > target)) {
    output = target;
    velocity = 0.0f;
  }
  return output;
}

float smooth_damp_angle(float current, float target, float& velocity, float smooth_time, float dt) {
  // Move the target next to `current` so the spring takes the shorter way round. The result is
  // not wrapped: it stays continuous with `current` (170 toward -170 passes 180, reaching 190).
  return smooth_damp(current, current + delta_angle(current, target), velocity, smooth_time, dt);
}

float ping_pong(float v, float length) {
  if (!(length > 0.0f)) return 0.0f;
  float r = wrap(v, 2.0f * length);
  return length - std::fabs(r - length);
}

}  // namespace ff

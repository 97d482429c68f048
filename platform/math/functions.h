// Scalar and vector helpers used by game code: angles in degrees, smoothing and waves.
#pragma once
#include <cstdint>
#include "platform/math/vec.h"

namespace ff {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDegToRad = kPi / 180.0f;
inline constexpr float kRadToDeg = 180.0f / kPi;

float atan2_deg(float y, float x);
float clamp(float v, float lo, float hi);
float clamp01(float v);
float lerp(float a, float b, float t);  // t clamped to 0..1
// Signed shortest difference target - current, in (-180, 180].
float delta_angle(float current, float target);
// Moves `current` toward `target` by at most `max_delta`; never overshoots.
float move_towards(float current, float target, float max_delta);
Vec2 move_towards(Vec2 current, Vec2 target, float max_delta);
Vec3 move_towards(Vec3 current, Vec3 target, float max_delta);
// Critically damped spring on an angle (degrees), following the shorter arc. `velocity` is
// owned by the caller and carried between calls; there is no speed limit.
float smooth_damp_angle(float current, float target, float& velocity, float smooth_time, float dt);
float smooth_damp(float current, float target, float& velocity, float smooth_time, float dt);
// Triangle wave between 0 and `length`: L - |r - L| with r = v - 2L*floor(v/2L).
float ping_pong(float v, float length);

}  // namespace ff

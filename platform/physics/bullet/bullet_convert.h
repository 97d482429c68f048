// Conversions between our math types and the physics library's. Private to platform/physics.
#pragma once
#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>
#include "platform/math/quat.h"
#include "platform/math/vec.h"

namespace ff::physics_detail {

// Values are copied component by component, with no change of axes or units, and to_ff drops the
// fourth float a btVector3 carries.
inline btVector3 to_bt(Vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion to_bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 to_ff(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat to_ff(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

// Works per component, so (-2, 0, 3) gives (2, 0, 3); a -0 fails the < 0 test and keeps its sign.
inline Vec3 abs(Vec3 v) { return {v.x < 0 ? -v.x : v.x, v.y < 0 ? -v.y : v.y, v.z < 0 ? -v.z : v.z}; }
// Component-wise product; move_character applies it to the shape's center before rotating, so the
// scale acts along the shape's own axes.
inline Vec3 scaled(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

}  // namespace ff::physics_detail

// Turns about the world up axis only ("level" turns): the rotations of things that stand
// upright on the floor and turn to face something at their own height (the arena's enemies).
//
// Each function gives, bit for bit, what the general one in quat.h gives for the same inputs;
// it only skips the work the general one spends on components known to be zero (a level turn
// has x = z = 0, a direction at one's own height has y = 0): the divisions of zeros, most of
// the basis-to-rotation branches. Inputs outside the fast case go to the general function, so
// each is safe to call with anything.
// Pitfall: a level turn's x and z are zeros of either sign; is_level_turn() accepts both, and
// the results keep the signs the general path would give them.
#pragma once
#include "platform/math/quat.h"

namespace ff {

// x and z are zero (of either sign): a turn about up and nothing else.
inline bool is_level_turn(const Quat& q) { return q.x == 0 && q.z == 0; }

// Quat::look_rotation(forward, Vec3::up()).
Quat level_look_rotation(Vec3 forward);
// slerp(a, b, t).
Quat level_slerp(Quat a, Quat b, float t);
// normalize(q).
Quat level_normalize(Quat q);
// What a transform keeps when given the finite rotation q: normalize(q), identity for a zero q.
Quat unit_rotation(Quat q);

}  // namespace ff

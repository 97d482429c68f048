// Whether a fast body's sweep sphere can come near enough to a candidate for the library's
// iterative sweep to report a hit: the cheap test that keeps most candidates (leaves with fat
// bounds near the path) away from that sweep, whose answer for them would be "no hit" anyway.
//
// The library's sweep advances the sphere towards the shape until their distance estimate
// falls under a thousandth of a unit, and reports a hit only then; the estimate never runs
// ahead of the true distance by more than rounding. So a shape the sphere's path stays further
// from than that, with a margin for both sides' rounding, is never hit. Spheres and capsules
// are measured exactly; boxes by the sphere around them; any other shape always goes to the
// library.
#pragma once
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>

namespace ff::physics_detail {

// The sphere of `radius` moved from `from` to `to` (its rotation kept) against the object where
// it stands now.
bool sweep_may_reach(const btVector3& from, const btVector3& to, btScalar radius, const btCollisionObject& object);

}  // namespace ff::physics_detail

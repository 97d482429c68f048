// Squared distance between two segments (either may be a single point): the geometry behind
// the round shapes' contact tests (shape_tests.cpp) and the sweeps' cheap rejection of
// candidates that the swept sphere never comes near (sweep_reach.cpp).
#pragma once
#include <LinearMath/btVector3.h>

namespace ff::physics_detail {

btScalar segment_distance2(const btVector3& p1, const btVector3& q1, const btVector3& p2, const btVector3& q2);

}  // namespace ff::physics_detail

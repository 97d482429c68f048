// What a component learns when its object's collider starts touching something.
//
//   void on_collision_begin(const ff::Collision& c) override {
//     if (c.other->object().compare_tag("Enemy")) ...;
//     Vec3 at = c.contacts.front().point;  // there is always at least one contact point
//   }
//
// Contact normals point from the other collider toward this one (the way this object would be
// pushed out); relative_velocity is this body's velocity minus the other's, taken before the
// step in which the contact was found.
// Pitfall: the Collision and its Collider pointer are valid during the callback only.
#pragma once
#include <vector>
#include "platform/physics/physics_types.h"

namespace ff {

class Collider;

struct Collision {
  Collider* other = nullptr;
  std::vector<ContactPoint> contacts;  // world points; never empty for a collision begin
  Vec3 relative_velocity{};
};

}  // namespace ff

// Character movement: collide-and-slide on convex sweeps of the character's own shape.
//
// Each pass sweeps the shape along what is left of the move, stops a skin short of the first
// solid surface facing the motion, and turns the rest of the move into the surface's plane
// (or, against a second surface, along the crease between the two). A few passes settle any
// corner. With nothing in the way the first sweep finds nothing and the character moves by
// exactly the displacement asked for.
// Pitfall: the library's own character controller jitters, slips through walls and costs far
// more per step; nothing here uses it. A character that starts overlapping a solid can move out
// of it (hits facing away from the motion are ignored) but is not pushed out.
#include <cmath>
#include "platform/core/errors.h"
#include "platform/physics/bullet/bullet_convert.h"
#include "platform/physics/bullet/world_internal.h"

namespace ff {

using physics_detail::ColliderRecord;
using physics_detail::to_bt;

namespace {

constexpr int kMaxPasses = 4;
constexpr float kSkin = 0.005f;      // gap kept to surfaces so the next sweep starts clear
constexpr float kMinMove = 1e-6f;    // shorter leftovers are dropped
constexpr float kGroundNormalY = 0.7f;

}  // namespace

MoveResult PhysicsWorld::move_character(ColliderHandle h, Vec3 displacement) {
  Impl& w = *impl_;
  ColliderRecord& r = w.get(h, "move_character");
  w.apply_pending_poses();  // sweeps against where everything is now, from where it is now
  if (r.motion != Motion::Kinematic)
    throw ContractError("Physics: move_character needs a kinematic collider (a character body's own shape).");
  if (!is_finite(displacement)) throw ContractError("Physics: move_character was given a displacement that is not finite.");

  QueryFilter filter;
  filter.layer_mask = w.layer_masks[r.layer];
  filter.include_triggers = false;
  filter.ignore_group = r.group;

  const Vec3 start = r.pose.position;
  const Vec3 offset = r.pose.rotation * physics_detail::scaled(r.shape_desc.center, r.pose.scale);
  const btQuaternion rotation = to_bt(r.pose.rotation);
  MoveResult out;
  Vec3 position = start;
  Vec3 remaining = displacement;
  Vec3 first_plane{};
  bool has_plane = false;
  for (int pass = 0; pass < kMaxPasses && remaining.length() > kMinMove; ++pass) {
    const btTransform from(rotation, to_bt(position + offset));
    const btTransform to(rotation, to_bt(position + remaining + offset));
    Impl::SweepResult hit = w.sweep(*r.shape, from, to, filter, &r);
    if (!hit.record) {
      position += remaining;
      break;
    }
    out.blocked = true;
    Vec3 n = normalize(hit.normal);
    if (n.y > kGroundNormalY) out.grounded = true;
    const float length = remaining.length();
    const Vec3 dir = remaining / length;
    const float travel = std::max(0.0f, hit.fraction * length - kSkin);
    position += dir * travel;
    const Vec3 left = dir * (length - travel);
    if (!has_plane) {
      remaining = left - n * dot(left, n);
      first_plane = n;
      has_plane = true;
    } else {
      Vec3 crease = normalize(cross(first_plane, n));
      remaining = crease * dot(left, crease);
      first_plane = n;
    }
    if (dot(remaining, displacement) <= 0) break;  // never slide back against the wish
  }
  out.position = position;
  out.moved = position - start;
  Pose p = r.pose;
  p.position = position;
  set_pose(h, p);
  return out;
}

}  // namespace ff

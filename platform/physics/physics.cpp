// The Physics service: queries in scene terms (colliders, objects, bodies) over the worlds.
#include "platform/physics/physics.h"

#include "platform/core/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/collider_2d.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigid_body.h"

namespace ff {
namespace {

QueryFilter filter_for(uint32_t layer_mask, QueryTriggers triggers) {
  QueryFilter f;
  f.layer_mask = layer_mask;
  // Set for both choices, so Ignore does not depend on the filter's default.
  f.include_triggers = triggers == QueryTriggers::Include;
  return f;
}

std::optional<RaycastHit> to_scene_hit(const std::optional<RayHit>& hit) {
  if (!hit) return std::nullopt;
  RaycastHit out;
  out.point = hit->point;
  out.normal = hit->normal;
  out.distance = hit->distance;
  // The system stored this Collider pointer as the user value when the collider entered the world,
  // so the cast must name exactly that type.
  out.collider = static_cast<Collider*>(hit->user);
  out.object = &out.collider->object();
  // Looked up on the collider's own object only: a RigidBody on a parent is not reported, and one
  // found here may be kinematic.
  out.body = out.object->get_component<RigidBody>();
  return out;
}

}  // namespace

std::optional<RaycastHit> Physics::raycast(Vec3 origin, Vec3 direction, float max_distance, uint32_t layer_mask,
                                           QueryTriggers triggers) const {
  // Lets colliders enabled since the last step enter the world, so they can be hit at once. Poses
  // of colliders already there are not re-read. Throws if the world rejects a queued collider.
  system_.flush();
  return to_scene_hit(system_.world().raycast(origin, direction, max_distance, filter_for(layer_mask, triggers)));
}

std::optional<RaycastHit> Physics::sphere_cast(Vec3 origin, float radius, Vec3 direction, float max_distance,
                                               uint32_t layer_mask, QueryTriggers triggers) const {
  system_.flush();
  return to_scene_hit(system_.world().sphere_cast(origin, radius, direction, max_distance, filter_for(layer_mask, triggers)));
}

std::optional<RaycastHit2D> Physics::raycast_2d(Vec2 origin, Vec2 direction, float max_distance, uint32_t layer_mask) const {
  // Unlike the 3D casts, this re-reads the pose and layer of every registered 2D collider first,
  // so objects moved this frame are hit where they are now. The cost of a cast thus grows with
  // their number.
  system_.sync_2d();
  QueryFilter f;
  f.layer_mask = layer_mask;
  auto hit = system_.world_2d().raycast(origin, direction, max_distance, f);
  if (!hit) return std::nullopt;
  RaycastHit2D out;
  out.point = hit->point;
  out.normal = hit->normal;
  out.distance = hit->distance;
  out.collider = static_cast<Collider2D*>(hit->user);
  out.object = &out.collider->object();
  // Read from the transform because the 2D hit carries no z.
  out.object_position = out.object->transform().position();
  return out;
}

void Physics::set_layers_meet(int a, int b, bool meet) { system_.world().set_layers_meet(a, b, meet); }
bool Physics::layers_meet(int a, int b) const { return system_.world().layers_meet(a, b); }
void Physics::set_gravity(Vec3 g) { system_.world().set_gravity(g); }
Vec3 Physics::gravity() const { return system_.world().gravity(); }
// A collider whose layer changed re-enters the world here, so contact callbacks can run before
// this returns.
void Physics::sync_transforms() { system_.sync_transforms(); }
PhysicsWorld& Physics::world() const { return system_.world(); }

}  // namespace ff

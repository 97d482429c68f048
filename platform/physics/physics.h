// The physics service game code asks: ray casts, sphere casts and 2D ray casts against the
// scene's colliders, and the layer matrix.
//
//   auto& physics = engine().service<ff::Physics>();
//   if (auto hit = physics.raycast(camera.position(), camera.forward(), 100)) {
//     if (auto* health = hit->object->get_component<EnemyHealth>()) health->TakeDamage(damage);
//     if (hit->body) hit->body->add_force(-hit->normal * hit_force, hit->point);
//   }
//
// Queries see solid colliders only unless asked for triggers, and every layer unless given a
// mask (bit i = layer i). A collider that contains the ray's origin is hit at distance 0.
// Pitfalls:
//  - colliders are where the last physics step (or sync_transforms()) put them; an object
//    moved in this frame's on_frame is seen at its new place from the next step on.
//  - the pointers in a hit are valid until the end of the frame; keep a Ref, not the pointer.
#pragma once
#include <cstdint>
#include <optional>
#include "platform/math/vec.h"
#include "platform/physics/physics_types.h"

namespace ff {

class Collider;
class Collider2D;
class PhysicsSystem;
class PhysicsWorld;
class RigidBody;
class SceneObject;

enum class QueryTriggers : uint8_t { Ignore, Include };

struct RaycastHit {
  Vec3 point{};
  Vec3 normal{};        // unit, facing the ray (-direction when it started inside)
  float distance = 0;   // along the ray from its origin
  Collider* collider = nullptr;
  SceneObject* object = nullptr;  // the collider's own object
  RigidBody* body = nullptr;      // the RigidBody on that object, if any
};

struct RaycastHit2D {
  Vec2 point{};
  Vec2 normal{};
  float distance = 0;
  Collider2D* collider = nullptr;
  SceneObject* object = nullptr;
  Vec3 object_position{};  // the hit object's world position
};

class Physics {
 public:
  explicit Physics(PhysicsSystem& system) : system_(system) {}

  // Nearest collider along the ray within max_distance (direction need not be unit).
  std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float max_distance = kNoDistanceLimit,
                                    uint32_t layer_mask = kAllLayers, QueryTriggers triggers = QueryTriggers::Ignore) const;
  // Nearest collider a sphere of `radius` meets moving along the ray. Several times the cost of
  // raycast; for point-like things (particles) raycast is the cheap choice.
  std::optional<RaycastHit> sphere_cast(Vec3 origin, float radius, Vec3 direction, float max_distance,
                                        uint32_t layer_mask = kAllLayers, QueryTriggers triggers = QueryTriggers::Ignore) const;
  // First 2D collider along the ray in the x-y plane, with no length limit by default.
  std::optional<RaycastHit2D> raycast_2d(Vec2 origin, Vec2 direction, float max_distance = kNoDistanceLimit,
                                         uint32_t layer_mask = kAllLayers) const;

  // Which layers meet (all pairs by default). Takes effect at the next step; overlaps between
  // layers that stop meeting end there.
  void set_layers_meet(int a, int b, bool meet);
  bool layers_meet(int a, int b) const;
  void set_gravity(Vec3 g);  // default (0, -9.81, 0)
  Vec3 gravity() const;

  // Pushes every moved object's pose into the world now instead of at the next step.
  void sync_transforms();

  PhysicsWorld& world() const;

 private:
  PhysicsSystem& system_;
};

}  // namespace ff

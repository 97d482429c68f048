// The 3D physics world: colliders on layers, dynamic bodies, a character sweep, ray and sphere
// casts, and the contact rules of the game. It stands alone (no scene objects): the component
// layer (physics_system.h) feeds it poses and turns its events into component callbacks.
//
// Rules this world owns:
//  - a pair of colliders can meet only when their layers meet (layer matrix, all by default),
//    they are not both static and they do not share a nonzero group;
//  - a pair in which at least one side is a trigger gives TriggerBegin once when the shapes
//    really touch (not when only their bounds overlap) and TriggerEnd once when they part, when
//    either one is removed, or when the layer matrix stops them meeting;
//  - a dynamic solid body that starts touching another solid collider gives CollisionBegin with
//    its contact points; fast bodies are swept (no tunnelling through thin walls);
//  - two colliders that never move relative to the world (static) never meet each other.
//
// Cost model: a static collider costs nothing per step. A kinematic collider costs something
// only in the steps after its pose changed (set_pose compares first, so re-sending the same pose
// is free; a new pose is only noted there, and the next step or query takes every noted pose in
// one pass). Pairs are found per layer and per kind, so a crowd of colliders whose layers do not
// meet (or which are all plain solids) never pairs up however tightly it bunches.
//
// Pitfalls:
//  - events are queued: read events() after step() and after remove/disable calls, then
//    clear_events(). Removing a collider queues the TriggerEnd of each overlap it had.
//  - queries see the poses last handed in with set_pose (or moved by step / move_character).
#pragma once
#include <memory>
#include <optional>
#include <vector>
#include "platform/physics/physics_types.h"

namespace ff {

struct PhysicsWorldStats {
  size_t colliders = 0;
  size_t static_colliders = 0;
  size_t dynamic_bodies = 0;
  size_t pairs = 0;           // candidate pairs (bounds overlap) currently tracked
  size_t touching_pairs = 0;  // of those, pairs whose shapes touch
};

class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // --- colliders ---
  // Bad definitions (layer outside 0..31, a non-positive or non-finite size, a dynamic trigger,
  // a mass <= 0 for a dynamic body) are a ContractError naming the field.
  ColliderHandle create(const ColliderDesc& desc);
  // Queues TriggerEnd for each overlap the collider had; a stale or empty handle is ignored.
  void destroy(ColliderHandle h);
  bool valid(ColliderHandle h) const;
  void* user(ColliderHandle h) const;
  // Moves a static or kinematic collider, or teleports a dynamic one. Returns false (and does
  // nothing) when the pose is the one the world already has.
  bool set_pose(ColliderHandle h, const Pose& pose);
  Pose pose(ColliderHandle h) const;
  // Where set_pose reads the collider's state (one line), for a caller about to move many
  // colliders that asks the cache for each a few calls ahead: a hint only, never read through,
  // the same place for as long as the collider lives. A stale or empty handle gives null.
  const void* pose_state(ColliderHandle h) const;
  // Replaces the shape (size, radius, center...), keeping pairs and their contact state.
  void set_shape(ColliderHandle h, const ShapeDesc& shape);
  Motion motion(ColliderHandle h) const;
  bool is_trigger(ColliderHandle h) const;
  int layer(ColliderHandle h) const;

  // --- dynamic bodies (ContractError on a collider that is not dynamic) ---
  // Force in world units (mass * units / s^2), applied through the next step at a world point.
  void add_force(ColliderHandle h, Vec3 force, Vec3 world_point);
  void add_force(ColliderHandle h, Vec3 force);  // at the centre of mass
  void add_impulse(ColliderHandle h, Vec3 impulse, Vec3 world_point);
  Vec3 velocity(ColliderHandle h) const;
  void set_velocity(ColliderHandle h, Vec3 v);

  // --- layers ---
  void set_layers_meet(int a, int b, bool meet);  // symmetric; takes effect at the next step
  bool layers_meet(int a, int b) const;
  uint32_t layer_mask(int layer) const;  // the layers that `layer` meets
  void set_gravity(Vec3 g);              // default (0, -9.81, 0)
  Vec3 gravity() const;

  // --- stepping ---
  // One fixed step: bodies move, pairs are found and contact events are queued.
  void step(float dt);
  const std::vector<ContactEvent>& events() const;
  const std::vector<ContactPoint>& contact_points() const;
  void clear_events();
  void drop_events_from(size_t first);  // forgets the events queued after the first `first`
  // Calls fn(handle, user, pose) for every dynamic body the last step moved.
  template <class F>
  void for_each_moved_body(F&& fn) const;

  // --- character ---
  // Moves a kinematic collider (a capsule works best) by `displacement` and stops it at solid
  // colliders on the layers its layer meets, sliding along them (collide-and-slide on convex
  // sweeps). With nothing in the way it moves by exactly `displacement`. Triggers never block,
  // and colliders sharing its group are ignored. The new pose is taken at once.
  MoveResult move_character(ColliderHandle h, Vec3 displacement);

  // --- queries ---
  // Nearest collider along the ray within max_distance (direction need not be unit; a zero
  // direction hits nothing). A collider that contains the origin is hit at distance 0.
  std::optional<RayHit> raycast(Vec3 origin, Vec3 direction, float max_distance = kNoDistanceLimit,
                                const QueryFilter& filter = {}) const;
  // Nearest collider that a sphere of `radius` meets moving from origin along direction.
  // Costs several times a ray cast; prefer raycast for point-like things such as particles.
  std::optional<RayHit> sphere_cast(Vec3 origin, float radius, Vec3 direction, float max_distance,
                                    const QueryFilter& filter = {}) const;

  PhysicsWorldStats stats() const;

  // For benchmarks that compare against the library itself: the underlying library world, as
  // an opaque pointer (a btDiscreteDynamicsWorld*). Never used by game code.
  void* native_world() const;

  struct Impl;

 private:
  struct MovedBody {
    ColliderHandle handle;
    void* user;
    Pose pose;
  };
  const std::vector<MovedBody>& moved_bodies() const;
  std::unique_ptr<Impl> impl_;
};

template <class F>
void PhysicsWorld::for_each_moved_body(F&& fn) const {
  for (const MovedBody& m : moved_bodies()) fn(m.handle, m.user, m.pose);
}

}  // namespace ff

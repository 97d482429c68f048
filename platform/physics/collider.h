// A collider: the shape of an object for the physics world (box, sphere or capsule), solid or
// trigger, on its object's layer.
//
// Contacts go to every component on the collider's own object: on_trigger_begin/end(other)
// when at least one of the two colliders is a trigger, on_collision_begin(collision) when a
// dynamic body (RigidBody) strikes a solid collider. Each overlap gives one begin and one end
// on both sides; disabling, deactivating or destroying a collider during an overlap ends it.
//
// Motion: a collider follows its object. One on an object with an enabled, non-kinematic
// RigidBody is that body's shape and moves with it; one marked is_static never moves and costs
// nothing per step; any other is re-read every fixed step and costs something only when its
// object actually moved.
// Sizes are in the object's local units (before its scale): `size` is a box's full extents,
// `radius` a sphere's or capsule's radius, `height` a capsule's total height along local y.
//
// Pitfalls:
//  - needs the physics module (install_physics); enabling a collider without it is a
//    ContractError naming the object.
//  - a static collider whose object is moved later stays where it was; call apply_changes().
//  - colliders on one character or rigid body (its object and everything under it) never
//    touch each other.
//  - changing shape fields at run time takes effect at apply_changes(), not by itself.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/physics/physics_types.h"

namespace ff {

class PhysicsSystem;
class RigidBody;

enum class ColliderShape : int32_t { Box, Sphere, Capsule };

class Collider : public Component {
 public:
  FF_COMPONENT(Collider)
  static void describe(TypeBuilder<Collider>& t);
  ~Collider() override;

  // --- designer fields ---
  ColliderShape shape = ColliderShape::Box;
  Vec3 size{1, 1, 1};
  Vec3 center{};
  float radius = 0.5f;
  float height = 2.0f;
  bool is_trigger = false;
  bool is_static = false;

  // Takes the current field values and the object's pose and layer now (a changed trigger or
  // static flag re-creates the collider, ending its overlaps).
  void apply_changes();
  // The rigid body whose shape this collider is, if any (an enabled RigidBody on its object).
  RigidBody* attached_body() const;
  bool in_world() const { return static_cast<bool>(handle_); }
  ColliderHandle handle() const { return handle_; }
  ShapeDesc shape_desc() const;

  void on_enable() override;
  void on_disable() override;

 private:
  friend class PhysicsSystem;
  PhysicsSystem* system_ = nullptr;  // set while registered (pending or in the world)
  ColliderHandle handle_;
  Motion motion_ = Motion::Kinematic;
  uint32_t moving_slot_ = kNotListed;  // index in the system's list of colliders re-read per step
  uint32_t all_slot_ = kNotListed;     // index in the system's list of registered colliders
  bool pending_ = false;               // waiting to enter the world
  static constexpr uint32_t kNotListed = 0xFFFFFFFFu;
};

}  // namespace ff

// A rigid body: makes its object's solid collider a dynamic body that gravity, forces and
// contacts move. The physics step writes the body's pose back to the object after every step.
//
//   body->add_force(-hit.normal * hit_force, hit.point);  // pushed through the next step
//
// Fields: `mass` (> 0), `is_kinematic` (the body then follows its object like a plain
// collider and ignores forces), `use_gravity`, `start_velocity` (in the object's own axes,
// given when the body enters the world: how a cloned bullet template flies off its muzzle).
// Pitfalls:
//  - the body's shape is the first enabled solid Collider on the same object (scene data
//    without one is refused at load; at run time the body is then simply not simulated).
//    Colliders on child objects follow the object but are not part of the body.
//  - forces last one fixed step (mass * units / s^2); add_impulse changes the velocity at once.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/math/vec.h"

namespace ff {

class Collider;

class RigidBody : public Component {
 public:
  FF_COMPONENT(RigidBody)
  static void describe(TypeBuilder<RigidBody>& t);

  float mass = 1.0f;
  bool is_kinematic = false;
  bool use_gravity = true;
  Vec3 start_velocity{};

  // Pushes the body through the next fixed step with `force` applied at world `point`.
  // Nothing happens for a kinematic body or one whose object is inactive.
  void add_force(Vec3 force, Vec3 point);
  void add_force(Vec3 force);
  void add_impulse(Vec3 impulse, Vec3 point);
  Vec3 velocity() const;  // world units per second; zero while not simulated
  void set_velocity(Vec3 v);
  // The collider that is this body's shape while it is simulated, else null.
  Collider* shape_collider() const;

  void on_enable() override;
  void on_disable() override;
};

}  // namespace ff

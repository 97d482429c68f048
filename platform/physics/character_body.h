// A character body: moves its object by a displacement and stops it at solid colliders,
// sliding along them (collide-and-slide on sweeps of the character's own shape).
//
//   controller->move(forward * speed * engine().fixed_delta_time());
//
// The shape is the first solid Collider on the same object (a capsule suits best). The move
// happens at once: the object's world position is set before move() returns, and with nothing
// in the way it moves by exactly the displacement. Triggers never stop it (they still report
// their contacts), and neither do the colliders on its own object and below it.
// Pitfalls:
//  - other colliders are where the last physics step left them; something moved this frame
//    in on_frame is seen at the next step.
//  - move() on a character without a solid Collider, or while its object is inactive or the
//    body disabled, is a ContractError naming the object.
//  - it does not fall by itself: add gravity to the displacement if you want it.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/physics/physics_types.h"

namespace ff {

class Collider;

class CharacterBody : public Component {
 public:
  FF_COMPONENT(CharacterBody)
  static void describe(TypeBuilder<CharacterBody>& t);

  MoveResult move(Vec3 displacement);
  bool grounded() const { return grounded_; }  // the last move touched a floor
  const MoveResult& last_move() const { return last_; }
  Collider* shape_collider() const;

  void on_enable() override;
  void on_disable() override;

 private:
  MoveResult last_;
  bool grounded_ = false;
};

}  // namespace ff

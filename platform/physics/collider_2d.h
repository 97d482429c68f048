// A 2D collider: a box or circle in the world's x-y plane, found by 2D ray casts
// (Physics::raycast_2d).
//
// It follows its object: x and y of the world position, the rotation about z, the x and y of
// the scale. `size` is a box's full extents, `offset` the shape's centre in the object's local
// x-y, `radius` a circle's.
// Pitfalls: 2D colliders only answer ray casts (there are no 2D contacts); needs the physics
// module like Collider does.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/physics/physics_world_2d.h"

namespace ff {

class PhysicsSystem;

enum class Collider2DShape : int32_t { Box, Circle };

class Collider2D : public Component {
 public:
  FF_COMPONENT(Collider2D)
  static void describe(TypeBuilder<Collider2D>& t);
  ~Collider2D() override;

  Collider2DShape shape = Collider2DShape::Box;
  Vec2 size{1, 1};
  Vec2 offset{};
  float radius = 0.5f;
  bool is_trigger = false;

  void apply_changes();  // takes changed field values now
  bool in_world() const { return static_cast<bool>(handle_); }
  Collider2DDesc desc() const;

  void on_enable() override;
  void on_disable() override;

 private:
  friend class PhysicsSystem;
  PhysicsSystem* system_ = nullptr;
  Collider2DHandle handle_;
  Pose2D pushed_pose_;
  int layer_ = 0;
};

}  // namespace ff

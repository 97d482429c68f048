// The 2D physics world: boxes and circles in the x-y plane and a ray cast that reports the
// first collider it meets. Box2D does the geometry; nothing here simulates (2D shapes only
// answer ray casts), so no step is needed.
//
// Pitfall: the library's ray cast misses a shape that contains the ray's origin; ours reports
// it at distance 0, so a ray cast "from under the pointer" finds what is under the pointer.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include "platform/math/vec.h"
#include "platform/physics/physics_types.h"

namespace ff {

struct Collider2DHandle {
  uint32_t index = 0;
  uint32_t generation = 0;
  constexpr explicit operator bool() const { return index != 0; }
  constexpr bool operator==(const Collider2DHandle&) const = default;
};

enum class Shape2DKind : uint8_t { Box, Circle };

struct Pose2D {
  Vec2 position{};
  float angle = 0;  // degrees, counter-clockwise about z
  Vec2 scale{1, 1};
  constexpr bool operator==(const Pose2D&) const = default;
};

struct Collider2DDesc {
  Shape2DKind kind = Shape2DKind::Box;
  Vec2 size{1, 1};     // box: full extents
  float radius = 0.5f; // circle
  Vec2 offset{};       // centre in the object's local x-y (before scale)
  bool trigger = false;
  int layer = 0;
  Pose2D pose;
  void* user = nullptr;
};

struct RayHit2D {
  Vec2 point{};
  Vec2 normal{};       // unit, facing the ray; -direction when the ray starts inside
  float distance = 0;  // 0 when the ray starts inside
  Collider2DHandle collider;
  void* user = nullptr;
};

class PhysicsWorld2D {
 public:
  PhysicsWorld2D();
  ~PhysicsWorld2D();
  PhysicsWorld2D(const PhysicsWorld2D&) = delete;
  PhysicsWorld2D& operator=(const PhysicsWorld2D&) = delete;

  // Bad definitions (layer outside 0..31, non-positive size or radius) are a ContractError.
  Collider2DHandle create(const Collider2DDesc& desc);
  void destroy(Collider2DHandle h);  // a stale or empty handle is ignored
  bool valid(Collider2DHandle h) const;
  bool set_pose(Collider2DHandle h, const Pose2D& pose);  // false when unchanged
  void set_shape(Collider2DHandle h, const Collider2DDesc& desc);  // keeps the pose
  size_t size() const;

  // The first collider along the ray, with no length limit by default. Triggers are skipped
  // unless filter.include_triggers.
  std::optional<RayHit2D> raycast(Vec2 origin, Vec2 direction, float max_distance = kNoDistanceLimit,
                                  const QueryFilter& filter = {}) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ff

// Value types of the 3D physics world: handles, shape and collider definitions, query filters,
// hits and contact events. Plain data with defaults; no physics library types appear here, so
// game code and the component layer never see the library underneath.
//
// Units: world units and seconds. Sizes are given before the object's scale; the world applies
// the scale it is handed with each pose.
// Pitfall: a ColliderHandle is {index, generation}; it tests false when empty, and a stale one
// (its collider destroyed) is refused by every world call with a ContractError-style message
// rather than reaching a recycled collider.
#pragma once
#include <cstdint>
#include <limits>
#include "platform/math/quat.h"
#include "platform/math/vec.h"

namespace ff {

inline constexpr int kLayerCount = 32;
inline constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
constexpr uint32_t layer_bit(int layer) { return 1u << static_cast<uint32_t>(layer); }

struct ColliderHandle {
  uint32_t index = 0;       // slot in the world's collider table; 0 is never used
  uint32_t generation = 0;  // bumped when the slot is freed
  constexpr explicit operator bool() const { return index != 0; }
  constexpr bool operator==(const ColliderHandle&) const = default;
};

enum class ShapeKind : uint8_t { Box, Sphere, Capsule };

// How a collider moves. Static ones never move and cost nothing per step; kinematic ones follow
// the pose they are given; dynamic ones are moved by the solver (forces, gravity, contacts).
enum class Motion : uint8_t { Static, Kinematic, Dynamic };

struct ShapeDesc {
  ShapeKind kind = ShapeKind::Box;
  Vec3 size{1, 1, 1};   // box: full extents along the local axes
  float radius = 0.5f;  // sphere and capsule
  float height = 2.0f;  // capsule: total height along local y, both caps included
  Vec3 center{};        // offset from the object's origin, in the object's local space
};

// Where the owning object is: world position, rotation and (lossy) scale.
struct Pose {
  Vec3 position{};
  Quat rotation{};
  Vec3 scale{1, 1, 1};
  constexpr bool operator==(const Pose&) const = default;
};

struct ColliderDesc {
  ShapeDesc shape;
  Pose pose;
  bool trigger = false;  // reports overlaps, never blocks or pushes
  int layer = 0;         // 0..31; which layers meet is the world's layer matrix
  Motion motion = Motion::Kinematic;
  // Colliders that share a nonzero group never meet each other and never block each other's
  // sweeps (the parts of one character or one body).
  uint32_t group = 0;
  void* user = nullptr;  // handed back untouched in hits and events

  // Dynamic only.
  float mass = 1.0f;  // > 0
  bool use_gravity = true;
  Vec3 velocity{};  // initial linear velocity, world space
  float friction = 0.5f;
  float restitution = 0.0f;
};

struct QueryFilter {
  uint32_t layer_mask = kAllLayers;
  bool include_triggers = false;  // by default a query sees only what blocks
  uint32_t ignore_group = 0;      // nonzero: colliders of this group are skipped
};

struct RayHit {
  Vec3 point{};
  Vec3 normal{};        // unit, facing the ray; -direction when the ray starts inside
  float distance = 0;   // from the origin along the direction; 0 when it starts inside
  ColliderHandle collider;
  void* user = nullptr;
};

struct ContactPoint {
  Vec3 point{};          // world space, on the surface between the two colliders
  Vec3 normal{};         // unit; points from the other collider toward the receiving one
  float separation = 0;  // negative when the two overlap
};

enum class ContactKind : uint8_t { TriggerBegin, TriggerEnd, CollisionBegin };

// One change of contact between colliders a and b. For CollisionBegin, contacts
// [first_contact, first_contact + contact_count) of PhysicsWorld::contact_points() belong to it,
// with normals pointing from b toward a, and relative_velocity is a's velocity minus b's before
// the step.
struct ContactEvent {
  ContactKind kind = ContactKind::TriggerBegin;
  ColliderHandle a, b;
  void* user_a = nullptr;
  void* user_b = nullptr;
  uint32_t first_contact = 0;
  uint32_t contact_count = 0;
  Vec3 relative_velocity{};
};

struct MoveResult {
  Vec3 position{};        // the owner's new world position
  Vec3 moved{};           // the displacement actually applied
  bool blocked = false;   // some solid collider shortened or turned the move
  bool grounded = false;  // a surface facing up (normal.y > 0.7) was touched during the move
};

inline constexpr float kNoDistanceLimit = std::numeric_limits<float>::infinity();

}  // namespace ff

// Cameras: how the world maps to the screen and back.
//
// A camera looks along its object's forward axis (+z) with its object's up; the object's scale
// plays no part. Perspective cameras use a vertical field of view; orthographic ones show
// 2 * orthographic_size world units from the bottom to the top of the screen. The aspect ratio
// is the screen's, read from the Input service's snapshot (the client and the runner report the
// screen size there), so the game, the client and the headless "press this object" helper all
// agree on where a world point appears.
//
// Screen points are pixels from the bottom-left corner; viewport points are fractions of the
// screen (0..1, bottom-left origin). In both, z is the depth: the distance along the camera's
// forward axis in world units.
// Pitfalls:
//  - world_to_screen of a point behind a perspective camera gives a negative z and mirrored
//    x/y: test z > 0 before drawing anything there.
//  - main() walks the scene each call: fine for presses and per-frame use by a few components;
//    keep a Ref<Camera> if you need it in a tight loop.
//  - Every conversion needs the Input service (install_input); without it they throw
//    ContractError, rather than guess a screen size.
#pragma once
#include <cstdint>
#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/math/vec.h"

namespace ff {

enum class Projection { Perspective, Orthographic };

// Extra screen textures a camera renders for effects that need them. Flags combine.
enum class DepthTextureMode : uint32_t { None = 0, Depth = 1, DepthNormals = 2, MotionVectors = 4 };
inline constexpr uint32_t kAllDepthTextureBits = 7;
constexpr DepthTextureMode operator|(DepthTextureMode a, DepthTextureMode b) {
  return static_cast<DepthTextureMode>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr DepthTextureMode operator&(DepthTextureMode a, DepthTextureMode b) {
  return static_cast<DepthTextureMode>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
constexpr bool has_flag(DepthTextureMode set, DepthTextureMode flag) { return (set & flag) == flag && flag != DepthTextureMode::None; }

struct Ray {
  Vec3 origin;
  Vec3 direction;  // unit length
  Vec3 point_at(float distance) const { return origin + direction * distance; }
};

class Camera final : public Component {
 public:
  FF_COMPONENT(Camera)
  static void describe(TypeBuilder<Camera>& t);

  // --- designer fields ---
  Projection projection = Projection::Perspective;
  float field_of_view = 60;       // degrees, vertical, in (0, 180)
  float near_clip = 0.3f;         // world units, > 0
  float far_clip = 1000;          // world units, > near_clip
  float orthographic_size = 5;    // half the visible height in world units, > 0
  Color background{0.08f, 0.08f, 0.1f, 1};

  // The camera tagged "MainCamera" that is active and enabled, else the first active and
  // enabled camera in scene order; null when the scene has none.
  static Camera* main(const Engine& engine);

  DepthTextureMode depth_texture_mode() const { return static_cast<DepthTextureMode>(depth_texture_bits_); }
  void set_depth_texture_mode(DepthTextureMode mode);  // ContractError for bits other than 1, 2, 4

  Vec2 screen_size() const;  // pixels, from the Input service
  float aspect() const;      // width / height

  Vec3 world_to_screen(Vec3 world) const;
  Vec3 world_to_viewport(Vec3 world) const;
  Vec3 screen_to_world(Vec3 screen) const;      // screen.z = depth
  Vec3 viewport_to_world(Vec3 viewport) const;  // viewport.z = depth
  // The ray from the near plane through a screen point (screen.z is ignored).
  Ray screen_to_ray(Vec3 screen) const;
  Ray screen_to_ray(Vec2 screen) const { return screen_to_ray(Vec3{screen.x, screen.y, 0}); }
  Ray viewport_to_ray(Vec3 viewport) const;

 private:
  Vec3 viewport_to_local(Vec3 viewport) const;
  int32_t depth_texture_bits_ = 0;  // designer field "depth_texture_mode": a combination of 1, 2, 4
};

}  // namespace ff

/*
 * Converts points between world, viewport and screen space and builds picking rays. Screen calls
 * divide or multiply by the screen size and leave the projection to the viewport calls, which work
 * in camera-local space using the object's position and rotation. Both directions rest on the same
 * half height of the visible area at a given depth, so a change to one needs the matching change
 * in the other.
 */
#include "platform/fx/camera.h"
#include <cmath>
#include <string>
#include "platform/core/engine.h"
#include "platform/core/errors.h"
#include "platform/input/input.h"
#include "platform/math/functions.h"

namespace ff {

void Camera::describe(TypeBuilder<Camera>& t) {
  t.field("projection", &Camera::projection, {.enum_names = {"Perspective", "Orthographic"}});
  t.field("field_of_view", &Camera::field_of_view);
  t.field("near_clip", &Camera::near_clip);
  t.field("far_clip", &Camera::far_clip);
  t.field("orthographic_size", &Camera::orthographic_size);
  t.field("background", &Camera::background);
  t.field("depth_texture_mode", &Camera::depth_texture_bits_);
  t.validate([](const Camera& c, Validation& v) {
    if (!(c.field_of_view > 0 && c.field_of_view < 180)) v.error("field_of_view", "The field of view must lie between 0 and 180 degrees.");
    if (!(c.near_clip > 0)) v.error("near_clip", "The near clip distance must be positive.");
    if (!(c.far_clip > c.near_clip)) v.error("far_clip", "The far clip distance must be beyond the near one.");
    if (!(c.orthographic_size > 0)) v.error("orthographic_size", "The orthographic size must be positive.");
    // Any bit outside the mask fails: 6 (2 + 4) passes, 8 does not. Negative values are refused
    // before the cast.
    if (c.depth_texture_bits_ < 0 || static_cast<uint32_t>(c.depth_texture_bits_) & ~kAllDepthTextureBits)
      v.error("depth_texture_mode", "The extra-texture flags combine 1 (depth), 2 (depth and normals) and 4 (motion vectors).");
  });
}

Camera* Camera::main(const Engine& engine) {
  Camera* first = nullptr;
  for (Camera* c : engine.find_components<Camera>()) {
    if (!c->active_and_enabled()) continue;
    if (c->object().compare_tag("MainCamera")) return c;
    // Only a fallback: the search goes on, because a tagged camera may come later.
    if (!first) first = c;
  }
  return first;
}

void Camera::set_depth_texture_mode(DepthTextureMode mode) {
  uint32_t bits = static_cast<uint32_t>(mode);
  if (bits & ~kAllDepthTextureBits)
    throw ContractError("Extra-texture flags " + std::to_string(bits) + " name textures that do not exist (1, 2 and 4 do).");
  depth_texture_bits_ = static_cast<int32_t>(bits);
}

Vec2 Camera::screen_size() const {
  const Input* input = engine().find_service<Input>();
  if (!input) throw ContractError("A camera needs the Input service for the screen size; install the input module.");
  return input->snapshot().screen_size();
}

float Camera::aspect() const {
  Vec2 s = screen_size();
  return s.x / s.y;
}

// Camera-local point (x right, y up, z forward) of a viewport point at depth viewport.z.
Vec3 Camera::viewport_to_local(Vec3 v) const {
  float nx = 2 * v.x - 1, ny = 2 * v.y - 1;
  // In perspective the visible half height grows with depth: at 60 degrees and depth 10 it is
  // tan(30°) * 10, about 5.77, so viewport y = 1 lands 5.77 above the axis and y = 0.5 on it. In
  // orthographic it is the same at every depth.
  float half_h = projection == Projection::Perspective ? std::tan(field_of_view * 0.5f * kDegToRad) * v.z : orthographic_size;
  return {nx * half_h * aspect(), ny * half_h, v.z};
}

Vec3 Camera::viewport_to_world(Vec3 viewport) const {
  return transform().position() + transform().rotation() * viewport_to_local(viewport);
}

Vec3 Camera::screen_to_world(Vec3 screen) const {
  Vec2 s = screen_size();
  return viewport_to_world({screen.x / s.x, screen.y / s.y, screen.z});
}

Vec3 Camera::world_to_viewport(Vec3 world) const {
  Vec3 local = transform().rotation().inverse() * (world - transform().position());
  float half_h = orthographic_size;
  if (projection == Projection::Perspective) {
    // A point on the camera plane has no finite projection; nudge it off so the result is
    // huge but finite rather than inf or NaN.
    float depth = std::fabs(local.z) < 1e-6f ? std::copysign(1e-6f, local.z) : local.z;
    // Behind the camera depth is negative and so is the half height, which is what mirrors x and
    // y. The nudge affects only this divisor; the z returned is the true local depth.
    half_h = std::tan(field_of_view * 0.5f * kDegToRad) * depth;
  }
  float nx = local.x / (half_h * aspect()), ny = local.y / half_h;
  return {(nx + 1) * 0.5f, (ny + 1) * 0.5f, local.z};
}

Vec3 Camera::world_to_screen(Vec3 world) const {
  Vec3 v = world_to_viewport(world);
  Vec2 s = screen_size();
  return {v.x * s.x, v.y * s.y, v.z};
}

Ray Camera::viewport_to_ray(Vec3 viewport) const {
  // The caller's z is replaced by the near distance. That distance must be positive in
  // perspective, or the origin would coincide with the camera's position and leave no direction to
  // normalize. Orthographic rays all run parallel to the forward axis.
  Vec3 origin = viewport_to_world({viewport.x, viewport.y, near_clip});
  Vec3 dir = projection == Projection::Perspective ? normalize(origin - transform().position()) : transform().forward();
  return {origin, dir};
}

Ray Camera::screen_to_ray(Vec3 screen) const {
  Vec2 s = screen_size();
  return viewport_to_ray({screen.x / s.x, screen.y / s.y, 0});
}

}  // namespace ff

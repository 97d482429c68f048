/*
 * Caches the camera once in on_start and redraws the line from its current pose every frame;
 * validate makes the same lookup, because on_frame uses the camera without a null test.
 */
#include "prototypes/range/ray_viewer_complete.h"

#include <cmath>
#include "platform/core/engine.h"
#include "platform/fx/debug_draw.h"

namespace game {
namespace {

constexpr ff::Color kGreen{0, 1, 0, 1};

}  // namespace

void RayViewerComplete::describe(ff::TypeBuilder<RayViewerComplete>& t) {
  t.field("weaponRange", &RayViewerComplete::weaponRange);
  t.state("fpsCam", &RayViewerComplete::fpsCam);
  t.validate([](const RayViewerComplete& r, ff::Validation& v) {
    // Only finiteness is required: a negative length draws the line backwards from the camera.
    if (!std::isfinite(r.weaponRange)) v.error("weaponRange", "The ray's length must be a finite number.");
    if (!r.object().get_component_in_parent<ff::Camera>())
      v.error("", "The ray viewer needs a Camera on its own object or an ancestor.");
  });
}

void RayViewerComplete::on_start() { fpsCam = object().get_component_in_parent<ff::Camera>(); }

void RayViewerComplete::on_frame() {
  const ff::Vec3 origin = fpsCam->viewport_to_world({0.5f, 0.5f, 0});
  const ff::Vec3 forward = fpsCam->transform().forward();
  // Example: origin (0, 2, 0), forward (0, 0, 1) and weaponRange 50 end the line at (0, 2, 50).
  engine().service<ff::DebugDraw>().line(origin, origin + forward * weaponRange, kGreen);
}

}  // namespace game

/*
 * Turns the engine's current state into plain lists of shapes, quads and labels for one frame.
 * collect_scene first fixes the view and light from the main camera, then walks the active objects
 * from the roots down, multiplying placements on the way. Shadows come after the walk because they
 * read the finished solid list, and particles and lines are appended last. Without a camera the
 * walk adds nothing and the frame returns with only its defaults.
 */
#include "app/desktop/scene_frame.h"

#include <algorithm>
#include <cmath>
#include "platform/core/engine.h"
#include "platform/fx/camera.h"
#include "platform/fx/debug_draw.h"
#include "platform/fx/particle_system.h"
#include "platform/fx/scene_line.h"

namespace ff::desktop {

namespace {

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The corners must run around the edge in order, since the quad is split along a-c into triangles
// abc and acd.
void add_quad(std::vector<QuadVertex>& out, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Color color, bool round) {
  const Vec2 none{-1, -1};
  const QuadVertex qa{a, color, round ? Vec2{0, 0} : none}, qb{b, color, round ? Vec2{1, 0} : none},
      qc{c, color, round ? Vec2{1, 1} : none}, qd{d, color, round ? Vec2{0, 1} : none};
  out.insert(out.end(), {qa, qb, qc, qa, qc, qd});
}

// A band of `width` from `from` to `to`, turned to face the eye.
void add_line(std::vector<QuadVertex>& out, const View& view, Vec3 from, Vec3 to, float width, Color color) {
  // One NaN or infinite endpoint would spread through the cross product into all six vertices.
  if (!finite(from) || !finite(to)) return;
  const Vec3 along = to - from;
  const Vec3 mid = (from + to) * 0.5f;
  Vec3 side = cross(along, mid - view.eye);
  // The cross product vanishes when the line points straight at the eye or has no length;
  // normalizing it would give no usable direction, so the camera's right axis stands in.
  if (side.length_squared() < 1e-12f) side = view.right;
  side = normalize(side) * (width * 0.5f);
  add_quad(out, from - side, to - side, to + side, from + side, color, false);
}

struct Walker {
  const View* view;
  SceneFrame& frame;

  // An inactive object cuts off its whole subtree. Children receive world without the drawable's
  // size, so resizing a shape does not move or stretch them.
  void visit(const SceneObject& o, const Mat4& parent) {
    if (!o.active_self()) return;
    const Transform& t = o.transform();
    const Mat4 world = parent * trs(t.local_position(), t.local_rotation(), t.local_scale());
    const Drawable& d = o.drawable();
    if (d.shape != Shape::None && view) add_shape(d, world);
    for (size_t i = 0; i < o.child_count(); ++i) visit(o.child(i), world);
  }

  // An alpha of 0.999 or more counts as solid, which also lets the shape cast a shadow; 0.9 goes
  // to the see-through list.
  void add_shape(const Drawable& d, const Mat4& world) {
    ShapeDraw s;
    s.shape = d.shape;
    s.model = world * scaling(d.size);
    s.color = d.color;
    s.emissive = d.emissive;
    const Vec3 centre = transform_point(s.model, {0, 0, 0});
    s.depth = dot(centre - view->eye, view->forward);
    if (d.shape == Shape::Capsule) {
      // The mesh is one unit wide and tall, so these lengths are the drawn width and height: 0.5
      // by 2 gives a proportion of 4. The floor avoids dividing by zero for a flattened shape.
      const float w = std::max(transform_direction(s.model, {1, 0, 0}).length(), 1e-6f);
      s.height_over_width = transform_direction(s.model, {0, 1, 0}).length() / w;
    }
    (d.color.a < 0.999f ? frame.see_through : frame.solid).push_back(s);
    if (!d.label.empty()) {
      const Vec3 top = project_to_pixel(*view, transform_point(s.model, {0, 0.5f, 0}));
      const Vec3 bottom = project_to_pixel(*view, transform_point(s.model, {0, -0.5f, 0}));
      const Vec3 left = project_to_pixel(*view, transform_point(s.model, {-0.5f, 0, 0}));
      const Vec3 right = project_to_pixel(*view, transform_point(s.model, {0.5f, 0, 0}));
      const Vec3 middle = project_to_pixel(*view, centre);
      // Points behind the camera would project to mirrored pixels, so both must lie in front.
      if (middle.z > 0 && top.z > 0) {
        // Long flat shapes (guns on a shelf) get labels as readable as round ones.
        const float extent = std::max(std::fabs(top.y - bottom.y), 0.5f * std::fabs(right.x - left.x));
        frame.labels.push_back({{middle.x, middle.y}, d.label, extent});
      }
    }
  }
};

// How high above the ground a shape's shadow has faded out, in world units.
constexpr float kShadowReach = 6.0f;

void add_shadows(SceneFrame& frame) {
  const ShapeDraw* ground = nullptr;
  for (const ShapeDraw& s : frame.solid)
    if (s.shape == Shape::Ground) ground = &s;
  if (!ground) return;
  // The small lift keeps the discs from coinciding with the ground surface. Only the height of the
  // ground's centre is used, and the last ground in the list wins.
  const float floor_y = transform_point(ground->model, {0, 0, 0}).y + 0.01f;
  for (const ShapeDraw& s : frame.solid) {
    if (s.shape == Shape::Ground || s.shape == Shape::Plane || s.emissive) continue;
    const Vec3 centre = transform_point(s.model, {0, 0, 0});
    // The images of the box's edges; half the sum of their absolute parts along an axis is its
    // reach there, whatever the rotation.
    const Vec3 x = transform_direction(s.model, {1, 0, 0}), y = transform_direction(s.model, {0, 1, 0}),
               z = transform_direction(s.model, {0, 0, 1});
    // The lowest point of the shape's box, and its footprint on the floor.
    const float bottom = centre.y - 0.5f * (std::fabs(x.y) + std::fabs(y.y) + std::fabs(z.y));
    const float height = bottom - floor_y;
    // A box resting on the ground measures -0.01 because of the lift, so a slightly negative
    // height must still pass.
    if (height < -0.05f || height > kShadowReach) continue;
    const float foot_x = 0.5f * (std::fabs(x.x) + std::fabs(y.x) + std::fabs(z.x));
    const float foot_z = 0.5f * (std::fabs(x.z) + std::fabs(y.z) + std::fabs(z.z));
    // Thin slats (a health bar, a wall seen end-on) would cast a line, not a shadow.
    if (std::min(foot_x, foot_z) < 0.25f * std::max(foot_x, foot_z)) continue;
    const float half_x = 0.6f * (foot_x + foot_z), half_z = half_x;  // round, a little wider
    // Full strength is 0.45 at the floor; at height 3 it is half that, 0.225.
    const float strength = 0.45f * (1.0f - std::max(height, 0.0f) / kShadowReach);
    // Cast from the shape's middle along the light onto the floor (a light low on the horizon
    // would throw it far: its slope is capped).
    const float lift = std::max(centre.y - floor_y, 0.0f) / std::max(frame.light.y, 0.35f);
    // With the centre 2 above the floor and light.y at 0.8, lift is 2.5, so a light.x of -0.4
    // shifts the shadow by +1 in x.
    const Vec3 c{centre.x - frame.light.x * lift, floor_y, centre.z - frame.light.z * lift};
    add_quad(frame.shadows, c + Vec3{-half_x, 0, -half_z}, c + Vec3{half_x, 0, -half_z}, c + Vec3{half_x, 0, half_z},
             c + Vec3{-half_x, 0, half_z}, {0, 0, 0, strength}, true);
  }
}

}  // namespace

// Climbs to the root on each call and ignores active flags. It must compose placements in the same
// order as Walker::visit for both to agree.
Mat4 world_matrix(const SceneObject& object) {
  const Transform& t = object.transform();
  const Mat4 local = trs(t.local_position(), t.local_rotation(), t.local_scale());
  const SceneObject* parent = object.parent();
  return parent ? world_matrix(*parent) * local : local;
}

SceneFrame collect_scene(const Engine& engine, Vec2 screen) {
  SceneFrame frame;
  const Camera* camera = Camera::main(engine);
  if (camera) {
    frame.view = camera_view(*camera, screen);
    frame.background = camera->background;
    const View& v = *frame.view;
    frame.light = normalize(v.up * 0.75f - v.forward * 0.55f - v.right * 0.35f + Vec3{0, 0.4f, 0});
  }
  // Points into frame.view, so that must not be reset while the walker or the code below uses it.
  const View* view = frame.view ? &*frame.view : nullptr;
  Walker walker{view, frame};
  for (ObjectId id : engine.roots())
    if (const SceneObject* root = object_table::find(id)) walker.visit(*root, Mat4::identity());
  if (!view) return frame;

  add_shadows(frame);
  // Blending needs what lies behind to be drawn first.
  std::sort(frame.see_through.begin(), frame.see_through.end(),
            [](const ShapeDraw& a, const ShapeDraw& b) { return a.depth > b.depth; });

  for (const ParticleSystem* system : engine.find_components<ParticleSystem>()) {
    if (!system->active_and_enabled()) continue;
    const float half = system->size * 0.5f;
    const Vec3 r = view->right * half, u = view->up * half;
    for (const Particle& p : system->particles()) {
      if (!finite(p.position)) continue;
      Color c = system->color;
      // A lifetime of zero skips the division and leaves the particle unfaded. Squaring keeps it
      // visible longer: halfway through, 0.75 of the alpha remains, and at the end none.
      const float life = system->lifetime > 0 ? std::clamp(p.age / system->lifetime, 0.0f, 1.0f) : 0.0f;
      c.a *= 1.0f - life * life;
      add_quad(frame.quads, p.position - r - u, p.position + r - u, p.position + r + u, p.position - r + u, c, true);
    }
  }
  for (const SceneLine* line : engine.find_components<SceneLine>())
    if (line->shown()) add_line(frame.quads, *view, line->start, line->end, line->width, line->color);
  if (const auto* debug = engine.find_service<DebugDraw>())
    for (const DebugLine& l : debug->lines()) {
      // Debug lines are one pixel-ish wide at any distance: scale the width with the depth.
      const float depth = std::max(dot((l.from + l.to) * 0.5f - view->eye, view->forward), 0.1f);
      // At depth 10 the band is 0.04 units wide; the 0.1 minimum keeps the width positive when the
      // midpoint is behind the eye.
      add_line(frame.quads, *view, l.from, l.to, 0.004f * depth, l.color);
    }
  return frame;
}

}  // namespace ff::desktop

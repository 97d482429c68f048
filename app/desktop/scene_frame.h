// What one frame of a scene looks like, gathered from the engine without touching OpenGL: the
// shapes to draw with their world matrices, the flat coloured quads of particles, scene lines
// and debug lines, and the labels to write over shapes. The renderer only uploads this, so
// what is drawn (and where) is testable without a window.
//
// Rules, from the scene's own data: only objects active in the hierarchy are drawn; a shape
// is placed by its object's world placement times its drawable's size; see-through shapes
// (alpha below 1) come after the solid ones, farthest first; particles of active, enabled
// systems face the camera and fade out over their lifetime; shown scene lines and live debug
// lines face the camera too. Where a scene has a ground shape, each solid shape above it casts
// a soft round shadow onto it, away from the light and fainter the higher the shape is, so
// things read as standing on the floor.
#pragma once
#include <optional>
#include <string>
#include <vector>
#include "app/desktop/render_math.h"
#include "platform/core/drawable.h"

namespace ff {
class Engine;
class SceneObject;
}  // namespace ff

namespace ff::desktop {

struct ShapeDraw {
  Shape shape = Shape::None;
  Mat4 model;               // unit mesh -> world
  Color color;
  bool emissive = false;
  float height_over_width = 2;  // capsules: the proportion their caps are built for
  float depth = 0;              // along the camera's forward axis, for sorting
};

// Vertices of camera-facing quads, two triangles each. uv runs over 0..1 on a particle (drawn
// round and soft) and is (-1, -1) on a line (drawn solid).
struct QuadVertex {
  Vec3 position;
  Color color;
  Vec2 uv;
};

struct Label {
  Vec2 pixel;  // window pixel, bottom-left origin
  std::string text;
  float extent = 0;  // the labelled shape's drawn size on the screen, pixels
};

struct SceneFrame {
  std::optional<View> view;        // none: the scene has no camera; only its UI is drawn
  Color background{0.08f, 0.08f, 0.1f, 1};
  Vec3 light{0, 1, 0};             // towards the light, unit: above, left of and behind the eye
  std::vector<ShapeDraw> solid;    // any order
  std::vector<ShapeDraw> see_through;  // farthest first
  std::vector<QuadVertex> shadows; // soft dark discs on the ground under solid shapes
  std::vector<QuadVertex> quads;   // particles, then scene lines, then debug lines
  std::vector<Label> labels;
};

SceneFrame collect_scene(const Engine& engine, Vec2 screen);

// The world matrix of `object`'s placement: its parents' placements times its own.
Mat4 world_matrix(const SceneObject& object);

}  // namespace ff::desktop

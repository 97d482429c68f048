// How an object is drawn, so every client (window, screenshot, inspector) can draw any scene
// from its data. The engine never draws; it only carries this description.
#pragma once
#include <string>
#include "platform/math/vec.h"

namespace ff {

enum class Shape { None, Box, Sphere, Capsule, Cylinder, Plane, Ground };

struct Drawable {
  Shape shape = Shape::None;
  Color color{};
  Vec3 size{1, 1, 1};     // local extents before the object's scale
  std::string label;      // optional text drawn on or above the shape (badges, names)
  bool emissive = false;  // drawn unlit (effects, glows)
};

const char* shape_name(Shape s);
bool shape_from_name(const std::string& name, Shape& out);

}  // namespace ff

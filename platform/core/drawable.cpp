/*
 * Converts shapes to names and back through one table, so both directions agree.
 */
#include "platform/core/drawable.h"

#include <array>
#include <utility>

namespace ff {
namespace {
// A new Shape needs a row here and a larger count, or shape_name reports it as "none".
constexpr std::array<std::pair<Shape, const char*>, 7> kShapes{{
    {Shape::None, "none"},
    {Shape::Box, "box"},
    {Shape::Sphere, "sphere"},
    {Shape::Capsule, "capsule"},
    {Shape::Cylinder, "cylinder"},
    {Shape::Plane, "plane"},
    {Shape::Ground, "ground"},
}};
}  // namespace

const char* shape_name(Shape s) {
  for (const auto& [shape, name] : kShapes)
    if (shape == s) return name;
  return "none";
}

bool shape_from_name(const std::string& name, Shape& out) {
  for (const auto& [shape, n] : kShapes)
    if (name == n) {
      out = shape;
      return true;
    }
  // The match is exact, case included; on failure out keeps its old value.
  return false;
}

}  // namespace ff

#include "app/desktop/meshes.h"

#include <algorithm>
#include <cmath>
#include "platform/math/functions.h"

namespace ff::desktop {

namespace {

constexpr int kSlices = 32;  // around the y axis
constexpr int kStacks = 16;  // pole to pole

void add_quad(MeshData& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 normal) {
  const auto base = static_cast<uint32_t>(m.vertices.size());
  for (Vec3 p : {a, b, c, d}) m.vertices.push_back({p, normal});
  m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

MeshData box() {
  MeshData m;
  const float h = 0.5f;
  // One face per axis direction, each with its own normal so edges stay sharp.
  for (int axis = 0; axis < 3; ++axis)
    for (float sign : {-1.0f, 1.0f}) {
      Vec3 n{}, u{}, v{};
      (axis == 0 ? n.x : axis == 1 ? n.y : n.z) = sign;
      (axis == 0 ? u.y : axis == 1 ? u.z : u.x) = h;
      (axis == 0 ? v.z : axis == 1 ? v.x : v.y) = h;
      const Vec3 c = n * h;
      add_quad(m, c - u - v, c + u - v, c + u + v, c - u + v, n);
    }
  return m;
}

MeshData plane() {
  MeshData m;
  add_quad(m, {-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}, {0, 1, 0});
  return m;
}

// A surface of revolution about y: `ring(i)` gives the radius and height of ring i of
// `rings`, and the normal's (radial, y) parts there.
template <class Ring>
void revolve(MeshData& m, int rings, Ring ring) {
  const auto base = static_cast<uint32_t>(m.vertices.size());
  for (int i = 0; i < rings; ++i) {
    float radius = 0, y = 0, nr = 0, ny = 0;
    ring(i, radius, y, nr, ny);
    for (int s = 0; s <= kSlices; ++s) {
      const float a = 2.0f * kPi * static_cast<float>(s) / kSlices;
      const float cx = std::cos(a), cz = std::sin(a);
      m.vertices.push_back({{radius * cx, y, radius * cz}, normalize(Vec3{nr * cx, ny, nr * cz})});
    }
  }
  const uint32_t row = kSlices + 1;
  for (uint32_t i = 0; i + 1 < static_cast<uint32_t>(rings); ++i)
    for (uint32_t s = 0; s < kSlices; ++s) {
      const uint32_t a = base + i * row + s, b = a + row;
      m.indices.insert(m.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
}

MeshData sphere() {
  MeshData m;
  revolve(m, kStacks + 1, [](int i, float& r, float& y, float& nr, float& ny) {
    const float phi = kPi * static_cast<float>(i) / kStacks;  // 0 at the bottom pole
    nr = std::sin(phi);
    ny = -std::cos(phi);
    r = 0.5f * nr;
    y = 0.5f * ny;
  });
  return m;
}

MeshData cylinder() {
  MeshData m;
  // The side, then two flat caps, each ring pair with its own normals.
  revolve(m, 2, [](int i, float& r, float& y, float& nr, float& ny) {
    r = 0.5f;
    y = i == 0 ? -0.5f : 0.5f;
    nr = 1;
    ny = 0;
  });
  for (float side : {-1.0f, 1.0f})
    revolve(m, 2, [side](int i, float& r, float& y, float& nr, float& ny) {
      // Ordered from the rim inwards on the bottom and outwards on the top.
      r = (i == 0) == (side < 0) ? 0.5f : 0.0f;
      y = 0.5f * side;
      nr = 0;
      ny = side;
    });
  return m;
}

// A capsule in the unit box: a cylinder of diameter 1 (in x/z) between two half-spheres, the
// whole `height_over_width` diameters tall before it is squeezed into the box's unit height.
MeshData capsule(float height_over_width) {
  MeshData m;
  const float h = std::max(height_over_width, 1.0f);
  const float body = h - 1.0f;  // cylinder length in diameters
  const int half = kStacks / 2;
  revolve(m, 2 * (half + 1), [&](int i, float& r, float& y, float& nr, float& ny) {
    const bool top = i > half;
    const int k = top ? i - 1 : i;  // the equator ring is doubled: once per cap
    const float phi = kPi * static_cast<float>(k) / kStacks;
    nr = std::sin(phi);
    ny = -std::cos(phi);
    r = 0.5f * nr;
    y = 0.5f * ny + (top ? 0.5f * body : -0.5f * body);
    y /= h;  // into the unit box
    ny *= h;  // squeezing y by 1/h turns the normal's y part by h (inverse transpose)
  });
  return m;
}

}  // namespace

MeshData shape_mesh(Shape shape, float height_over_width) {
  switch (shape) {
    case Shape::Box:
      return box();
    case Shape::Sphere:
      return sphere();
    case Shape::Cylinder:
      return cylinder();
    case Shape::Capsule:
      return capsule(height_over_width);
    case Shape::Plane:
    case Shape::Ground:
      return plane();
    case Shape::None:
      break;
  }
  return {};
}

}  // namespace ff::desktop

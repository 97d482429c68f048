// The triangle meshes of the drawable shapes, built on the CPU so their sizes are testable
// without a window. Every mesh fills the unit box [-0.5, 0.5]^3 (a plane and the ground lie in
// its y = 0 plane), so the renderer scales it by the drawable's size and then by the object's
// placement: a sphere of size (1.1, 1, 0.8) is an ellipsoid with those diameters.
// Cylinders and capsules stand along y. A capsule's caps stay round only for the proportion
// it was built for (`height_over_width`), so the renderer keeps one capsule mesh per
// proportion it meets.
#pragma once
#include <cstdint>
#include <vector>
#include "platform/core/drawable.h"
#include "platform/math/vec.h"

namespace ff::desktop {

struct MeshVertex {
  Vec3 position;
  Vec3 normal;  // unit, outward
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;  // triangles
};

// The mesh of `shape` (empty for Shape::None). `height_over_width` only matters for capsules.
MeshData shape_mesh(Shape shape, float height_over_width = 2.0f);

}  // namespace ff::desktop

// The matrices the window draws with, built from the engine's own camera and transforms so that
// a world point lands on exactly the pixel Camera::world_to_screen names: the pick rays, the
// headless "press this object" helper and the picture all agree.
//
// Conventions: the engine's camera looks along its +z with x to the right and y up; matrices
// here are column-major (OpenGL's layout), applied to column vectors; window pixels count from
// the bottom-left corner, like the engine's screen points.
// Pitfalls:
//  - The engine's axes are the mirror image of OpenGL's eye space (forward is +z, not -z), so
//    triangle winding flips on screen: the renderer draws both faces instead of culling.
//  - A scene without a camera has no view; callers draw its UI only.
#pragma once
#include <array>
#include "platform/math/quat.h"
#include "platform/math/vec.h"

namespace ff {
class Camera;
class Transform;
}  // namespace ff

namespace ff::desktop {

struct Mat4 {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // column-major
  float& at(int row, int col) { return m[static_cast<size_t>(col * 4 + row)]; }
  float at(int row, int col) const { return m[static_cast<size_t>(col * 4 + row)]; }
  const float* data() const { return m.data(); }
  static Mat4 identity() { return {}; }
};

Mat4 operator*(const Mat4& a, const Mat4& b);
Vec3 transform_point(const Mat4& m, Vec3 p);      // w = 1, no perspective divide
Vec3 transform_direction(const Mat4& m, Vec3 v);  // w = 0

Mat4 translation(Vec3 t);
Mat4 scaling(Vec3 s);
Mat4 rotation(Quat q);
// Translation * rotation * scale: one object's local placement.
Mat4 trs(Vec3 position, Quat rotation, Vec3 scale);
// The upper 3x3 of the inverse transpose, for normals; rows of zeros for a degenerate matrix.
std::array<float, 9> normal_matrix(const Mat4& model);

// What one camera sees through a screen of `screen` pixels.
struct View {
  Mat4 view;        // world -> camera (x right, y up, z forward)
  Mat4 projection;  // camera -> clip space
  Vec3 eye;         // camera position, world
  Vec3 right, up, forward;  // camera axes, world
  Vec2 screen;      // pixels
  Mat4 view_projection() const { return projection * view; }
};

// The view of `camera` as its projection fields and its object's world placement say. The
// screen size is passed in (the window's), not read from the Input service, so a frame drawn
// right after a resize uses the new size.
View camera_view(const Camera& camera, Vec2 screen);

// Window pixel (bottom-left origin) of a world point, and its depth along the camera's forward
// axis (negative behind a perspective camera). Matches Camera::world_to_screen.
Vec3 project_to_pixel(const View& view, Vec3 world);

}  // namespace ff::desktop

#include "app/desktop/render_math.h"

#include <cmath>
#include "platform/core/scene_object.h"
#include "platform/fx/camera.h"
#include "platform/math/functions.h"

namespace ff::desktop {

Mat4 operator*(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.at(row, k) * b.at(k, col);
      r.at(row, col) = s;
    }
  return r;
}

Vec3 transform_point(const Mat4& m, Vec3 p) {
  return {m.at(0, 0) * p.x + m.at(0, 1) * p.y + m.at(0, 2) * p.z + m.at(0, 3),
          m.at(1, 0) * p.x + m.at(1, 1) * p.y + m.at(1, 2) * p.z + m.at(1, 3),
          m.at(2, 0) * p.x + m.at(2, 1) * p.y + m.at(2, 2) * p.z + m.at(2, 3)};
}

Vec3 transform_direction(const Mat4& m, Vec3 v) {
  return {m.at(0, 0) * v.x + m.at(0, 1) * v.y + m.at(0, 2) * v.z,
          m.at(1, 0) * v.x + m.at(1, 1) * v.y + m.at(1, 2) * v.z,
          m.at(2, 0) * v.x + m.at(2, 1) * v.y + m.at(2, 2) * v.z};
}

Mat4 translation(Vec3 t) {
  Mat4 r;
  r.at(0, 3) = t.x;
  r.at(1, 3) = t.y;
  r.at(2, 3) = t.z;
  return r;
}

Mat4 scaling(Vec3 s) {
  Mat4 r;
  r.at(0, 0) = s.x;
  r.at(1, 1) = s.y;
  r.at(2, 2) = s.z;
  return r;
}

Mat4 rotation(Quat q) {
  // The columns are the images of the unit axes, so the matrix agrees with Quat's own rotation.
  Vec3 cols[3] = {q * Vec3{1, 0, 0}, q * Vec3{0, 1, 0}, q * Vec3{0, 0, 1}};
  Mat4 r;
  for (int c = 0; c < 3; ++c) {
    r.at(0, c) = cols[c].x;
    r.at(1, c) = cols[c].y;
    r.at(2, c) = cols[c].z;
  }
  return r;
}

Mat4 trs(Vec3 position, Quat rot, Vec3 scale) { return translation(position) * rotation(rot) * scaling(scale); }

std::array<float, 9> normal_matrix(const Mat4& m) {
  float a = m.at(0, 0), b = m.at(0, 1), c = m.at(0, 2);
  float d = m.at(1, 0), e = m.at(1, 1), f = m.at(1, 2);
  float g = m.at(2, 0), h = m.at(2, 1), i = m.at(2, 2);
  float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  if (std::fabs(det) < 1e-12f || !std::isfinite(det)) return {};
  float k = 1.0f / det;
  // The inverse's transpose is the cofactor matrix over the determinant; stored column-major.
  float cof[3][3] = {{(e * i - f * h), -(d * i - f * g), (d * h - e * g)},
                     {-(b * i - c * h), (a * i - c * g), -(a * h - b * g)},
                     {(b * f - c * e), -(a * f - c * d), (a * e - b * d)}};
  std::array<float, 9> r{};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) r[static_cast<size_t>(col * 3 + row)] = cof[row][col] * k;
  return r;
}

View camera_view(const Camera& camera, Vec2 screen) {
  View v;
  v.screen = screen;
  const Quat rot = camera.transform().rotation();
  v.eye = camera.transform().position();
  v.right = rot * Vec3::right();
  v.up = rot * Vec3::up();
  v.forward = rot * Vec3::forward();
  // world -> camera: the inverse rotation after moving the eye to the origin.
  v.view = rotation(rot.inverse()) * translation(-v.eye);

  const float aspect = screen.y > 0 ? screen.x / screen.y : 1.0f;
  const float n = camera.near_clip, f = camera.far_clip;
  Mat4 p;
  if (camera.projection == Projection::Perspective) {
    const float t = std::tan(camera.field_of_view * 0.5f * kDegToRad);
    p.at(0, 0) = 1.0f / (t * aspect);
    p.at(1, 1) = 1.0f / t;
    // Depth along +z: -1 at the near plane, +1 at the far one; w is the depth itself.
    p.at(2, 2) = (f + n) / (f - n);
    p.at(2, 3) = -2.0f * f * n / (f - n);
    p.at(3, 2) = 1.0f;
    p.at(3, 3) = 0.0f;
  } else {
    const float s = camera.orthographic_size;
    p.at(0, 0) = 1.0f / (s * aspect);
    p.at(1, 1) = 1.0f / s;
    p.at(2, 2) = 2.0f / (f - n);
    p.at(2, 3) = -(f + n) / (f - n);
  }
  v.projection = p;
  return v;
}

Vec3 project_to_pixel(const View& v, Vec3 world) {
  const Vec3 local = transform_point(v.view, world);
  const Mat4& p = v.projection;
  float w = p.at(3, 2) * local.z + p.at(3, 3);
  // A point on the camera plane: nudge it off, as the camera does, for a huge but finite answer.
  if (std::fabs(w) < 1e-6f) w = std::copysign(1e-6f, w);
  const float ndc_x = p.at(0, 0) * local.x / w, ndc_y = p.at(1, 1) * local.y / w;
  return {(ndc_x + 1) * 0.5f * v.screen.x, (ndc_y + 1) * 0.5f * v.screen.y, local.z};
}

}  // namespace ff::desktop

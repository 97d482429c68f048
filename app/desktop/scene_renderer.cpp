/*
 * Turns a SceneFrame into OpenGL calls in a fixed order: solid shapes fill the depth buffer, then
 * shadows, see-through shapes and quads are tested against it without writing to it. draw() sets
 * up the state its helpers rely on: draw_shape() needs the lit program current with its per-frame
 * uniforms set, while draw_quads() switches to the quad program itself. Shape meshes are built at
 * first use and stay on the GPU until the renderer is destroyed, whereas quads are uploaded anew
 * at each call into one shared buffer.
 */
#include "app/desktop/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace ff::desktop {

namespace {

// Passes the untransformed position on as v_local because the emissive fade is measured in the
// shape's own plane, whatever its size or rotation in the world. Attribute locations 0 and 1 must
// match the ones upload() sets.
const char* kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
uniform mat4 u_model;
uniform mat4 u_view_projection;
uniform mat3 u_normal_matrix;
out vec3 v_world;
out vec3 v_normal;
out vec3 v_local;
void main() {
  v_local = a_position;
  vec4 world = u_model * vec4(a_position, 1.0);
  v_world = world.xyz;
  v_normal = u_normal_matrix * a_normal;
  gl_Position = u_view_projection * world;
}
)";

// Modes: 0 lit, 1 emissive (unlit, a little brighter at the rim), 2 the ground (lit, checker).
const char* kLitFragment = R"(#version 330 core
in vec3 v_world;
in vec3 v_normal;
in vec3 v_local;
uniform vec4 u_color;
uniform int u_mode;
uniform vec3 u_light;   // towards the light, unit
uniform vec3 u_eye;
out vec4 o_color;
void main() {
  vec3 to_eye = normalize(u_eye - v_world);
  vec3 n = length(v_normal) > 0.0 ? normalize(v_normal) : to_eye;
  if (dot(n, to_eye) < 0.0) n = -n;  // both faces are drawn; light the one we see
  vec3 base = u_color.rgb;
  if (u_mode == 1) {
    // A glow: full in the middle, fading to nothing at the rim, so a see-through emissive
    // shape reads as light rather than as a flat disc. The fade runs across the shape's own
    // x-y plane (glows are flat discs turned to the camera) and with how much a face looks at
    // the eye (for round ones).
    float facing = max(dot(n, to_eye), 0.0);
    float across = 1.0 - smoothstep(0.1, 1.0, length(v_local.xy) * 2.0);
    float alpha = u_color.a < 1.0 ? u_color.a * across * mix(1.0, facing, 0.5) * 1.4 : 1.0;
    o_color = vec4(base * (1.0 + 0.3 * (1.0 - facing)), alpha);
    return;
  }
  if (u_mode == 2) {
    vec2 cell = floor(v_world.xz * 0.5);
    float checker = mod(cell.x + cell.y, 2.0);
    base *= mix(0.95, 1.03, checker);
  }
  float diffuse = max(dot(n, u_light), 0.0);
  float sky = 0.5 + 0.5 * n.y;
  vec3 ambient = mix(vec3(0.26, 0.22, 0.2), vec3(0.42, 0.44, 0.5), sky);
  vec3 half_way = normalize(u_light + to_eye);
  float highlight = pow(max(dot(n, half_way), 0.0), 32.0) * 0.22;
  vec3 lit = base * (ambient + vec3(0.78, 0.74, 0.68) * diffuse) + vec3(highlight);
  o_color = vec4(lit, u_color.a);
}
)";

// There is no model matrix: quad positions must already be in world space. The three attribute
// locations must match those set in the SceneRenderer constructor.
const char* kQuadVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec4 a_color;
layout(location = 2) in vec2 a_uv;
uniform mat4 u_view_projection;
out vec4 v_color;
out vec2 v_uv;
void main() {
  v_color = a_color;
  v_uv = a_uv;
  gl_Position = u_view_projection * vec4(a_position, 1.0);
}
)";

// A negative u marks a flat quad drawn in its plain colour. Otherwise uv runs from 0 to 1 and the
// quad becomes a soft round dot: the centre (0.5, 0.5) gives r = 0, the middle of an edge r = 1,
// and a corner about 1.41, which is discarded. Alpha stays full up to r = 0.45 and then fades to
// nothing at 1.
const char* kQuadFragment = R"(#version 330 core
in vec4 v_color;
in vec2 v_uv;
out vec4 o_color;
void main() {
  float alpha = v_color.a;
  if (v_uv.x >= 0.0) {
    float r = length(v_uv * 2.0 - 1.0);
    if (r > 1.0) discard;
    alpha *= 1.0 - smoothstep(0.45, 1.0, r);
    o_color = vec4(v_color.rgb * (1.25 - 0.4 * r), alpha);
    return;
  }
  o_color = vec4(v_color.rgb, alpha);
}
)";

// Packs the shape into the thousands and the proportion, in tenths, into the last three digits,
// from where mesh() reads it back. The upper clamp of 999 keeps a very tall capsule from running
// into the next shape's keys; the lower one of 10 makes the flattest capsule 1.0.
int mesh_key(Shape shape, float height_over_width) {
  const int base = static_cast<int>(shape) * 1000;
  // Other shapes share one mesh whatever height_over_width says, and shape_mesh() then receives 0
  // for it.
  if (shape != Shape::Capsule) return base;
  // Capsules by proportion in steps of a tenth: caps look round, and the cache stays small.
  return base + std::clamp(static_cast<int>(std::lround(height_over_width * 10)), 10, 999);
}

}  // namespace

// The programs are built in the initialiser list, before any vertex array or buffer exists, so a
// shader that throws leaves none behind. The body records the QuadVertex layout once; the buffer
// gets its storage later, in draw_quads().
SceneRenderer::SceneRenderer()
    : lit_(std::make_unique<GlProgram>(kLitVertex, kLitFragment)),
      quads_(std::make_unique<GlProgram>(kQuadVertex, kQuadFragment)) {
  glGenVertexArrays(1, &quad_vao_);
  glGenBuffers(1, &quad_vbo_);
  glBindVertexArray(quad_vao_);
  // Must come before the attribute pointers: each glVertexAttribPointer call stores the buffer
  // bound at that moment.
  glBindBuffer(GL_ARRAY_BUFFER, quad_vbo_);
  const auto stride = static_cast<GLsizei>(sizeof(QuadVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(QuadVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(QuadVertex, color)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(QuadVertex, uv)));
  glBindVertexArray(0);
}

// GpuMesh holds bare GL names with no destructor of its own, so the cached meshes have to be freed
// here. The two programs go afterwards with their unique_ptrs.
SceneRenderer::~SceneRenderer() {
  for (auto& [key, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ebo);
  }
  glDeleteVertexArrays(1, &quad_vao_);
  glDeleteBuffers(1, &quad_vbo_);
}

// Copies the mesh into new GL buffers, so data is no longer needed after the call. The caller
// takes over the returned names; mesh() stores them in meshes_ for the destructor to delete.
SceneRenderer::GpuMesh SceneRenderer::upload(const MeshData& data) {
  GpuMesh m;
  m.count = static_cast<GLsizei>(data.indices.size());
  glGenVertexArrays(1, &m.vao);
  glGenBuffers(1, &m.vbo);
  glGenBuffers(1, &m.ebo);
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)), data.vertices.data(),
               GL_STATIC_DRAW);
  // The element buffer binding belongs to the vertex array, so it has to be made while m.vao is
  // bound; draw_shape() then needs to bind only the vertex array.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)), data.indices.data(),
               GL_STATIC_DRAW);
  const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
  glBindVertexArray(0);
  return m;
}

// The returned reference stays valid while the cache grows, since a std::map does not move its
// elements.
const SceneRenderer::GpuMesh& SceneRenderer::mesh(Shape shape, float height_over_width) {
  const int key = mesh_key(shape, height_over_width);
  auto it = meshes_.find(key);
  // Builds from the proportion in the key rather than the argument, so the mesh does not depend on
  // which capsule asked first: 2.26 and 2.34 both round to 23 tenths and share a capsule of 2.3.
  if (it == meshes_.end()) it = meshes_.emplace(key, upload(shape_mesh(shape, static_cast<float>(key % 1000) / 10))).first;
  return it->second;
}

// Expects lit_ to be the current program, because glUniform calls act on whichever program is in
// use. Depth and blend state are left as the caller set them.
void SceneRenderer::draw_shape(const ShapeDraw& s) {
  const GpuMesh& m = mesh(s.shape, s.height_over_width);
  glUniformMatrix4fv(lit_->uniform("u_model"), 1, GL_FALSE, s.model.data());
  const auto normals = normal_matrix(s.model);
  glUniformMatrix3fv(lit_->uniform("u_normal_matrix"), 1, GL_FALSE, normals.data());
  glUniform4f(lit_->uniform("u_color"), s.color.r, s.color.g, s.color.b, s.color.a);
  // Emissive is tested first, so an emissive ground is drawn unlit and without the checker.
  glUniform1i(lit_->uniform("u_mode"), s.emissive ? 1 : s.shape == Shape::Ground ? 2 : 0);
  glBindVertexArray(m.vao);
  glDrawElements(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr);
}

// Reads the vertices in threes as separate triangles. It leaves the quad program current, so a
// caller that goes on to draw shapes must call lit_->use() again.
void SceneRenderer::draw_quads(const std::vector<QuadVertex>& quads, const Mat4& view_projection) {
  quads_->use();
  glUniformMatrix4fv(quads_->uniform("u_view_projection"), 1, GL_FALSE, view_projection.data());
  glBindVertexArray(quad_vao_);
  // The array buffer binding is not part of the vertex array's state, so it is made again here;
  // otherwise the upload would go to whatever buffer was bound last.
  glBindBuffer(GL_ARRAY_BUFFER, quad_vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.size() * sizeof(QuadVertex)), quads.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(quads.size()));
}

void SceneRenderer::draw(const SceneFrame& frame, int width, int height) {
  glViewport(0, 0, width, height);
  glClearColor(frame.background.r, frame.background.g, frame.background.b, 1);
  // glClear obeys the depth mask: with depth writes off, the previous frame's depth would survive
  // and hide parts of this one.
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Without a view the window shows just the background colour.
  if (!frame.view) return;
  const View& view = *frame.view;
  const Mat4 vp = view.view_projection();

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);  // the engine's axes mirror OpenGL's: see render_math.h
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  lit_->use();
  glUniformMatrix4fv(lit_->uniform("u_view_projection"), 1, GL_FALSE, vp.data());
  glUniform3f(lit_->uniform("u_light"), frame.light.x, frame.light.y, frame.light.z);
  glUniform3f(lit_->uniform("u_eye"), view.eye.x, view.eye.y, view.eye.z);
  for (const ShapeDraw& s : frame.solid) draw_shape(s);
  // Depth is still tested, so solid shapes hide what lies behind them, but see-through things no
  // longer hide one another. Among themselves, their order in the lists decides what ends up on
  // top.
  glDepthMask(GL_FALSE);
  if (!frame.shadows.empty()) {
    draw_quads(frame.shadows, vp);
    // The view, light and eye uniforms set above are kept by the program object, so making it
    // current again is enough.
    lit_->use();
  }
  for (const ShapeDraw& s : frame.see_through) {
    // Glows add their light; other see-through shapes cover what is behind them.
    glBlendFunc(GL_SRC_ALPHA, s.emissive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    draw_shape(s);
  }
  // The last shape may have been a glow, which leaves additive blending on.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  if (!frame.quads.empty()) draw_quads(frame.quads, vp);
  glBindVertexArray(0);
  // Leaves depth writes on and the depth test off for whatever draws next; blending stays enabled.
  glDepthMask(GL_TRUE);
  glDisable(GL_DEPTH_TEST);
}

}  // namespace ff::desktop

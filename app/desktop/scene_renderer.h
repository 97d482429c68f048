// Draws a SceneFrame with OpenGL 3.3 core: lit shapes (a light over the viewer's shoulder, a
// sky-and-floor ambient term and a small highlight), emissive shapes unlit, the ground with a
// faint checker so motion over it reads, and the camera-facing quads of particles and lines.
// Needs a current OpenGL context for its whole life.
#pragma once
#include <GL/glew.h>
#include <map>
#include <memory>
#include <vector>
#include "app/desktop/gl_program.h"
#include "app/desktop/meshes.h"
#include "app/desktop/scene_frame.h"

namespace ff::desktop {

class SceneRenderer {
 public:
  SceneRenderer();  // throws std::runtime_error when a shader does not build
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Clears the window to the camera's background and draws the frame's world.
  void draw(const SceneFrame& frame, int width, int height);

 private:
  struct GpuMesh {
    GLuint vao = 0, vbo = 0, ebo = 0;
    GLsizei count = 0;
  };
  const GpuMesh& mesh(Shape shape, float height_over_width);
  GpuMesh upload(const MeshData& data);
  void draw_shape(const ShapeDraw& s);
  void draw_quads(const std::vector<QuadVertex>& quads, const Mat4& view_projection);

  std::unique_ptr<GlProgram> lit_, quads_;
  std::map<int, GpuMesh> meshes_;  // by shape, and for capsules by proportion as well
  GLuint quad_vao_ = 0, quad_vbo_ = 0;
};

}  // namespace ff::desktop

// A linked OpenGL shader program, owned. Compile and link failures throw std::runtime_error
// with the driver's log, so a broken shader never turns into a silently black window.
#pragma once
#include <GL/glew.h>
#include <string>

namespace ff::desktop {

class GlProgram {
 public:
  GlProgram(const char* vertex_source, const char* fragment_source);
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  void use() const { glUseProgram(id_); }
  GLint uniform(const char* name) const { return glGetUniformLocation(id_, name); }

 private:
  GLuint id_ = 0;
};

}  // namespace ff::desktop

#pragma once
// One GL program built from a .vert/.frag pair of the shader folder, with the
// header of the desktop (GLSL 3.30) or ES (GLSL ES 3.00) context put in front.
// Uniform locations are looked up once and kept. Needs a current GL context.
#include <epoxy/gl.h>

#include <string>
#include <unordered_map>

#include "engine/math/Math.h"

namespace bw {

class ShaderProgram {
 public:
  ShaderProgram() = default;
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;
  ~ShaderProgram();

  // Compiles and links `folder`/`name`.vert and `name`.frag (or
  // `fragment`.frag when given, for programs that share a vertex stage);
  // false (the reason logged) when a file is missing or a stage does not
  // compile or link.
  bool build(const std::string& folder, const std::string& name, bool gles, const std::string& fragment = "");
  void use() const { glUseProgram(id_); }
  GLint loc(const char* uniform);
  void set(const char* u, float v) { glUniform1f(loc(u), v); }
  void set(const char* u, int v) { glUniform1i(loc(u), v); }
  void set(const char* u, Vec2 v) { glUniform2f(loc(u), v.x, v.y); }
  void set(const char* u, const Vec3& v) { glUniform3f(loc(u), v.x, v.y, v.z); }
  void set(const char* u, const Mat4& m) { glUniformMatrix4fv(loc(u), 1, GL_FALSE, m.data()); }

 private:
  static bool readFile(const std::string& path, std::string& out);
  static GLuint compile(GLenum stage, const std::string& source, const std::string& what);

  GLuint id_ = 0;
  std::unordered_map<std::string, GLint> locations_;
};

}  // namespace bw

/*
 * Turns a pair of shader text files into a linked GL program and answers uniform lookups on it.
 * build() reads both files, compiles each stage and links them, and a failure at any step is
 * logged and leaves no new GL object behind. loc() needs a successful build() first, because it
 * queries the linked program.
 */
#include "engine/render/ShaderProgram.h"

#include <fstream>
#include <sstream>

#include "engine/log/Log.h"

namespace bw {

bool ShaderProgram::build(const std::string& folder, const std::string& name, bool gles, const std::string& fragment) {
  const std::string fragName = fragment.empty() ? name : fragment;
  std::string vs, fs;
  if (!readFile(folder + "/" + name + ".vert", vs) || !readFile(folder + "/" + fragName + ".frag", fs)) {
    Log::error("shader " + name + ": cannot read " + folder + "/" + name + ".vert or " + fragName + ".frag");
    return false;
  }
  // GLSL wants #version ahead of any other code, so the files must not carry their own. ES
  // fragment shaders have no default float or sampler2DShadow precision, hence the extra lines.
  const std::string header = gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                                    "precision highp sampler2DShadow;\n#define BW_GLES 1\n"
                                  : "#version 330 core\n#define BW_GLES 0\n";
  GLuint v = compile(GL_VERTEX_SHADER, header + vs, name + ".vert");
  GLuint f = compile(GL_FRAGMENT_SHADER, header + fs, fragName + ".frag");
  if (!v || !f) {
    // One stage may have compiled while the other gave 0.
    if (v) glDeleteShader(v);
    if (f) glDeleteShader(f);
    return false;
  }
  id_ = glCreateProgram();
  glAttachShader(id_, v);
  glAttachShader(id_, f);
  glLinkProgram(id_);
  // An attached shader is only marked for deletion here; GL frees it along with the program.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint linked = 0;
  glGetProgramiv(id_, GL_LINK_STATUS, &linked);
  if (!linked) {
    char log[2048] = {0};
    glGetProgramInfoLog(id_, sizeof log, nullptr, log);
    Log::error("shader " + name + " does not link: " + log);
    glDeleteProgram(id_);
    id_ = 0;
    return false;
  }
  return true;
}

ShaderProgram::~ShaderProgram() {
  if (id_) glDeleteProgram(id_);
}

GLint ShaderProgram::loc(const char* uniform) {
  auto it = locations_.find(uniform);
  if (it != locations_.end()) return it->second;
  GLint l = glGetUniformLocation(id_, uniform);
  // A missing uniform's -1 is kept too, and glUniform calls silently ignore that location.
  locations_.emplace(uniform, l);
  return l;
}

bool ShaderProgram::readFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

GLuint ShaderProgram::compile(GLenum stage, const std::string& source, const std::string& what) {
  GLuint s = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint compiled = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &compiled);
  if (!compiled) {
    char log[2048] = {0};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    Log::error("shader " + what + " does not compile: " + log);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace bw

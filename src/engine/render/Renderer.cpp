#include "engine/render/Renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/math/Scalar.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderPose.h"
#include "engine/render/RenderWorld.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace bw {

QualitySettings QualitySettings::forLevel(int level) {
  switch (std::clamp(level, 0, Engine::kQualityLevels - 1)) {
    case 0: return {0, 1, 0.5f, 40};       // Very Low
    case 1: return {512, 1, 0.75f, 40};    // Low
    case 2: return {1024, 1, 1.0f, 50};    // Medium
    case 3: return {2048, 2, 1.0f, 60};    // High
    case 4: return {2048, 4, 1.0f, 80};    // Very High
    default: return {4096, 4, 1.0f, 100};  // Ultra
  }
}

namespace {

using Clock = std::chrono::steady_clock;

// ---- shaders ----------------------------------------------------------------

class Program {
 public:
  bool build(const std::string& folder, const std::string& name, bool gles) {
    std::string vs, fs;
    if (!readFile(folder + "/" + name + ".vert", vs) || !readFile(folder + "/" + name + ".frag", fs)) {
      Log::error("shader " + name + ": cannot read " + folder + "/" + name + ".vert/.frag");
      return false;
    }
    const std::string header = gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                                      "precision highp sampler2DShadow;\n#define BW_GLES 1\n"
                                    : "#version 330 core\n#define BW_GLES 0\n";
    GLuint v = compile(GL_VERTEX_SHADER, header + vs, name + ".vert");
    GLuint f = compile(GL_FRAGMENT_SHADER, header + fs, name + ".frag");
    if (!v || !f) {
      if (v) glDeleteShader(v);
      if (f) glDeleteShader(f);
      return false;
    }
    id_ = glCreateProgram();
    glAttachShader(id_, v);
    glAttachShader(id_, f);
    glLinkProgram(id_);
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
  ~Program() {
    if (id_) glDeleteProgram(id_);
  }
  void use() const { glUseProgram(id_); }
  GLint loc(const char* uniform) {
    auto it = locations_.find(uniform);
    if (it != locations_.end()) return it->second;
    GLint l = glGetUniformLocation(id_, uniform);
    locations_.emplace(uniform, l);
    return l;
  }
  void set(const char* u, float v) { glUniform1f(loc(u), v); }
  void set(const char* u, int v) { glUniform1i(loc(u), v); }
  void set(const char* u, Vec2 v) { glUniform2f(loc(u), v.x, v.y); }
  void set(const char* u, const Vec3& v) { glUniform3f(loc(u), v.x, v.y, v.z); }
  void set(const char* u, const Mat4& m) { glUniformMatrix4fv(loc(u), 1, GL_FALSE, m.data()); }

 private:
  static bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
  }
  static GLuint compile(GLenum stage, const std::string& source, const std::string& what) {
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
  GLuint id_ = 0;
  std::unordered_map<std::string, GLint> locations_;
};

// ---- colour helpers ---------------------------------------------------------

Vec3 rgb(const Color& c) { return {c.r, c.g, c.b}; }
float toLinear(float c) { return std::pow(std::max(c, 0.0f), 2.2f); }
Vec3 linear(const Color& c) { return {toLinear(c.r), toLinear(c.g), toLinear(c.b)}; }

// ---- per-instance data (matches mesh.vert) ----------------------------------

struct Instance {
  float model[16];
  float normal[9];
  float uvScale[2];
  float color[4];
  float emission[3];
};
static_assert(sizeof(Instance) == 34 * sizeof(float));

struct BillboardInstance {
  float position[3];
  float size;
  float rotation;
  float color[4];
};

struct DrawItem {
  MeshId mesh;
  const TextureRef* texture;  // points into the renderer's component, valid during the frame
  bool castShadows;
  Vec3 centre;  // bounding sphere, world
  float radius;
  Instance data;
};

struct Bucket {
  MeshId mesh;
  Texture* texture;
  const TextureRef* ref;
  std::vector<uint32_t> items;  // indices into the frame's items
  size_t firstInstance = 0;     // in the uploaded instance buffer
};

void fillInstance(Instance& out, const Mat4& model, const MeshRenderer& r) {
  std::memcpy(out.model, model.data(), sizeof out.model);
  // Normals go through the inverse transpose: for a matrix with columns
  // a, b, c that is (b x c, c x a, a x b) / det; the shader normalises.
  Vec3 a{model.m[0][0], model.m[0][1], model.m[0][2]};
  Vec3 b{model.m[1][0], model.m[1][1], model.m[1][2]};
  Vec3 c{model.m[2][0], model.m[2][1], model.m[2][2]};
  Vec3 na = Vec3::cross(b, c), nb = Vec3::cross(c, a), nc = Vec3::cross(a, b);
  float s = Vec3::dot(a, na) < 0 ? -1.0f : 1.0f;
  const Vec3 cols[3] = {na * s, nb * s, nc * s};
  for (int i = 0; i < 3; ++i) {
    out.normal[i * 3 + 0] = cols[i].x;
    out.normal[i * 3 + 1] = cols[i].y;
    out.normal[i * 3 + 2] = cols[i].z;
  }
  out.uvScale[0] = r.textureScale.x;
  out.uvScale[1] = r.textureScale.y;
  // A highlight pulls the colour towards its own by its alpha, and lends a
  // little light of its own, so it reads on dark and light objects alike.
  const float h = clamp01(r.highlight.a);
  const Color shown = Color::lerp(r.color, Color(r.highlight.r, r.highlight.g, r.highlight.b, r.color.a), h);
  out.color[0] = shown.r;
  out.color[1] = shown.g;
  out.color[2] = shown.b;
  out.color[3] = shown.a;
  out.emission[0] = r.emission.r + r.highlight.r * h * 0.25f;
  out.emission[1] = r.emission.g + r.highlight.g * h * 0.25f;
  out.emission[2] = r.emission.b + r.highlight.b * h * 0.25f;
}

struct Plane {
  Vec3 n;
  float d;
};

// The six clip planes of a view-projection matrix (GL clip space), normals inward.
std::array<Plane, 6> frustumPlanes(const Mat4& m) {
  auto row = [&](int r) { return std::array<float, 4>{m.m[0][r], m.m[1][r], m.m[2][r], m.m[3][r]}; };
  auto r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  std::array<Plane, 6> planes;
  const std::array<float, 4>* rows[3] = {&r0, &r1, &r2};
  for (int i = 0; i < 3; ++i) {
    const auto& r = *rows[i];
    for (int sign = 0; sign < 2; ++sign) {
      float k = sign == 0 ? 1.0f : -1.0f;
      Vec3 n{r3[0] + k * r[0], r3[1] + k * r[1], r3[2] + k * r[2]};
      float d = r3[3] + k * r[3];
      float len = n.length();
      planes[static_cast<size_t>(i * 2 + sign)] = len > 0 ? Plane{n / len, d / len} : Plane{n, d};
    }
  }
  return planes;
}

bool sphereVisible(const std::array<Plane, 6>& planes, const Vec3& c, float r) {
  for (const Plane& p : planes)
    if (Vec3::dot(p.n, c) + p.d < -r) return false;
  return true;
}

struct ViewSetup {
  Vec3 eye;
  Quat rotation;
  float fov = 60, nearClip = 0.1f, farClip = 1000, aspect = 1;
  Mat4 view, proj, viewProj;
};

void finishView(ViewSetup& v) {
  v.view = Mat4::view(v.eye, v.rotation);
  v.proj = Mat4::perspective(v.fov, v.aspect, v.nearClip, v.farClip);
  v.viewProj = v.proj * v.view;
}

struct Lighting {
  bool hasSun = false;
  Vec3 sunTowards{0, 1, 0};  // toward the sun
  Vec3 sunColor{1, 1, 1};    // linear, times intensity
  Color sunTint = Color::white();
  bool shadows = false;
  float shadowStrength = 0.85f;
  Color sky, horizon, ground;
  float ambientIntensity = 1, fogDensity = 0, sunSize = 1;
};

Lighting lightingOf(RenderWorld* world) {
  static const RenderSettings defaults;
  const RenderSettings* s = world && world->settings() ? world->settings() : &defaults;
  Lighting l;
  l.sky = s->skyColor;
  l.horizon = s->horizonColor;
  l.ground = s->groundColor;
  l.ambientIntensity = std::max(0.0f, s->ambientIntensity);
  l.fogDensity = std::max(0.0f, s->fogDensity);
  l.sunSize = std::max(0.0f, s->sunSize);
  if (Light* sun = world ? world->sun() : nullptr) {
    l.hasSun = true;
    l.sunTowards = (-sun->direction()).normalized();
    if (l.sunTowards.sqrLength() == 0) l.sunTowards = Vec3::up();
    l.sunColor = linear(sun->color) * std::max(0.0f, sun->intensity);
    l.sunTint = sun->color;
    l.shadows = sun->shadows;
    l.shadowStrength = std::clamp(sun->shadowStrength, 0.0f, 1.0f);
  }
  return l;
}

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
  Vec3 centre;
  float radius = 0;
};

struct Target {
  GLuint fbo = 0, color = 0, depth = 0;  // renderbuffers or a texture (color)
  int width = 0, height = 0, samples = 0;
  bool colorIsTexture = false;
  void release() {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (colorIsTexture && color) glDeleteTextures(1, &color);
    if (!colorIsTexture && color) glDeleteRenderbuffers(1, &color);
    if (depth) glDeleteRenderbuffers(1, &depth);
    *this = {};
  }
};

}  // namespace

// ---- the GL side ------------------------------------------------------------

struct Renderer::Impl {
  bool gles = false;
  Program mesh, shadow, sky, billboard, ui;
  GpuMesh meshes[static_cast<int>(MeshId::Count)];
  GLuint instanceBuffer = 0;
  GLuint skyVao = 0;
  GLuint billboardVao = 0, billboardBuffer = 0;
  GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
  GLuint white = 0;
  GLuint samplerRepeat = 0, samplerRepeatNearest = 0, samplerClamp = 0, samplerNearest = 0;
  GLint maxSamples = 1;

  Target scene;     // 3D pass, maybe multisampled, render-scale size
  Target resolved;  // single-sample copy when scaling a multisampled pass
  Target frame;     // the finished frame with the UI, window size
  GLuint shadowFbo = 0, shadowTex = 0;
  int shadowSize = 0;
  Target pictureMs, picture;

  struct Tracked {
    std::weak_ptr<Texture> texture;
    Texture* raw;
    GLuint handle;
    bool mips;
  };
  std::vector<Tracked> textures;
  int framesSincePurge = 0;

  // Reused every frame.
  std::vector<DrawItem> items;
  std::vector<Bucket> opaque, casters;
  std::vector<Instance> upload;
  std::vector<BillboardBatch> billboardBatches;
  std::vector<BillboardInstance> billboardUpload;
  UiDrawList uiList;

  bool init(const std::string& folder, bool es) {
    gles = es;
    if (!mesh.build(folder, "mesh", es) || !shadow.build(folder, "shadow", es) || !sky.build(folder, "sky", es) ||
        !billboard.build(folder, "billboard", es) || !ui.build(folder, "ui", es))
      return false;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    maxSamples = std::max(1, maxSamples);
    glGenBuffers(1, &instanceBuffer);
    for (int i = 0; i < static_cast<int>(MeshId::Count); ++i) uploadMesh(static_cast<MeshId>(i));
    glGenVertexArrays(1, &skyVao);

    glGenVertexArrays(1, &billboardVao);
    glGenBuffers(1, &billboardBuffer);
    glBindVertexArray(billboardVao);
    glBindBuffer(GL_ARRAY_BUFFER, billboardBuffer);
    const GLsizei bs = sizeof(BillboardInstance);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, bs, reinterpret_cast<void*>(offsetof(BillboardInstance, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 1, GL_FLOAT, GL_FALSE, bs, reinterpret_cast<void*>(offsetof(BillboardInstance, size)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, bs, reinterpret_cast<void*>(offsetof(BillboardInstance, rotation)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, bs, reinterpret_cast<void*>(offsetof(BillboardInstance, color)));
    for (GLuint a = 0; a < 4; ++a) glVertexAttribDivisor(a, 1);

    glGenVertexArrays(1, &uiVao);
    glGenBuffers(1, &uiVbo);
    glGenBuffers(1, &uiIbo);
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
    const GLsizei us = sizeof(UiVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, us, reinterpret_cast<void*>(offsetof(UiVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, us, reinterpret_cast<void*>(offsetof(UiVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, us, reinterpret_cast<void*>(offsetof(UiVertex, color)));
    glBindVertexArray(0);

    const uint8_t whitePixel[4] = {255, 255, 255, 255};
    glGenTextures(1, &white);
    glBindTexture(GL_TEXTURE_2D, white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, whitePixel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    samplerRepeat = makeSampler(GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_REPEAT);
    samplerRepeatNearest = makeSampler(GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST, GL_REPEAT);
    samplerClamp = makeSampler(GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE);
    samplerNearest = makeSampler(GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE);
    return true;
  }

  static GLuint makeSampler(GLint minFilter, GLint magFilter, GLint wrap) {
    GLuint sampler = 0;
    glGenSamplers(1, &sampler);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magFilter);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrap);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrap);
    return sampler;
  }

  ~Impl() {
    for (auto& m : meshes) {
      if (m.vao) glDeleteVertexArrays(1, &m.vao);
      if (m.vbo) glDeleteBuffers(1, &m.vbo);
      if (m.ibo) glDeleteBuffers(1, &m.ibo);
    }
    GLuint buffers[] = {instanceBuffer, billboardBuffer, uiVbo, uiIbo};
    glDeleteBuffers(4, buffers);
    GLuint vaos[] = {skyVao, billboardVao, uiVao};
    glDeleteVertexArrays(3, vaos);
    GLuint samplers[] = {samplerRepeat, samplerRepeatNearest, samplerClamp, samplerNearest};
    glDeleteSamplers(4, samplers);
    if (white) glDeleteTextures(1, &white);
    scene.release();
    resolved.release();
    frame.release();
    pictureMs.release();
    picture.release();
    releaseShadow();
    // Textures outlive the context: forget their handles so a later
    // renderer uploads them again.
    for (Tracked& t : textures) {
      if (auto tex = t.texture.lock()) {
        tex->gpuHandle = 0;
        tex->gpuVersion = 0;
      }
      glDeleteTextures(1, &t.handle);
    }
  }

  void uploadMesh(MeshId id) {
    const MeshData* data = builtinMesh(id);
    GpuMesh& m = meshes[static_cast<int>(id)];
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ibo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data->vertices.size() * sizeof(MeshVertex)),
                 data->vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data->indices.size() * sizeof(uint16_t)),
                 data->indices.data(), GL_STATIC_DRAW);
    const GLsizei vs = sizeof(MeshVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, vs, reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, vs, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, vs, reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    for (GLuint a = 3; a <= 12; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    m.indexCount = static_cast<GLsizei>(data->indices.size());
    m.centre = (data->boundsMin + data->boundsMax) * 0.5f;
    m.radius = (data->boundsMax - data->boundsMin).length() * 0.5f;
  }

  // Points the instance attributes of `mesh`'s VAO at instance `first` of the buffer.
  void bindInstances(GpuMesh& m, size_t first) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    const GLsizei s = sizeof(Instance);
    const size_t base = first * sizeof(Instance);
    auto at = [&](size_t offset) { return reinterpret_cast<void*>(base + offset); };
    for (GLuint c = 0; c < 4; ++c)
      glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, s, at(offsetof(Instance, model) + c * 4 * sizeof(float)));
    for (GLuint c = 0; c < 3; ++c)
      glVertexAttribPointer(7 + c, 3, GL_FLOAT, GL_FALSE, s, at(offsetof(Instance, normal) + c * 3 * sizeof(float)));
    glVertexAttribPointer(10, 2, GL_FLOAT, GL_FALSE, s, at(offsetof(Instance, uvScale)));
    glVertexAttribPointer(11, 4, GL_FLOAT, GL_FALSE, s, at(offsetof(Instance, color)));
    glVertexAttribPointer(12, 3, GL_FLOAT, GL_FALSE, s, at(offsetof(Instance, emission)));
    (void)m;
  }

  // ---- textures ----
  GLuint textureFor(const TextureRef& ref, bool mips) {
    Texture* t = ref.get();
    if (!t || t->width() <= 0 || t->height() <= 0 ||
        t->pixels().size() < static_cast<size_t>(t->width()) * static_cast<size_t>(t->height()) * 4)
      return white;
    Tracked* tracked = nullptr;
    if (t->gpuHandle) {
      for (Tracked& k : textures)
        if (k.raw == t && k.handle == t->gpuHandle && !k.texture.expired()) {
          tracked = &k;
          break;
        }
    }
    if (!tracked) {
      GLuint h = 0;
      glGenTextures(1, &h);
      textures.push_back({ref, t, h, false});
      tracked = &textures.back();
      t->gpuHandle = h;
      t->gpuVersion = 0;
    }
    glBindTexture(GL_TEXTURE_2D, tracked->handle);
    bool changed = t->gpuVersion != t->version();
    if (changed) {
      glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width(), t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   t->pixels().data());
      t->gpuVersion = t->version();
      tracked->mips = false;
    }
    if (mips && !tracked->mips) {
      glGenerateMipmap(GL_TEXTURE_2D);
      tracked->mips = true;
    }
    return tracked->handle;
  }

  void purgeTextures() {
    if (++framesSincePurge < 120) return;
    framesSincePurge = 0;
    for (size_t i = 0; i < textures.size();) {
      if (textures[i].texture.expired()) {
        glDeleteTextures(1, &textures[i].handle);
        textures[i] = textures.back();
        textures.pop_back();
      } else {
        ++i;
      }
    }
  }

  // ---- targets ----
  static void makeTarget(Target& t, int w, int h, int samples, bool colorTexture, bool depth) {
    if (t.fbo && t.width == w && t.height == h && t.samples == samples) return;
    t.release();
    t.width = w;
    t.height = h;
    t.samples = samples;
    t.colorIsTexture = colorTexture;
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    if (colorTexture) {
      glGenTextures(1, &t.color);
      glBindTexture(GL_TEXTURE_2D, t.color);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    } else {
      glGenRenderbuffers(1, &t.color);
      glBindRenderbuffer(GL_RENDERBUFFER, t.color);
      if (samples > 1)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
      else
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.color);
    }
    if (depth) {
      glGenRenderbuffers(1, &t.depth);
      glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
      if (samples > 1)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
      else
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    }
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
      Log::error("render target " + std::to_string(w) + "x" + std::to_string(h) + " incomplete (status " +
                 std::to_string(status) + ")");
  }

  void releaseShadow() {
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    if (shadowTex) glDeleteTextures(1, &shadowTex);
    shadowFbo = shadowTex = 0;
    shadowSize = 0;
  }

  void ensureShadow(int size) {
    if (size == shadowSize && shadowFbo) return;
    releaseShadow();
    if (size <= 0) return;
    shadowSize = size;
    glGenTextures(1, &shadowTex);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      Log::error("shadow map " + std::to_string(size) + " incomplete; shadows off");
      releaseShadow();
    }
  }

  // ---- gathering ----
  void addItem(MeshRenderer& r, const Mat4& model) {
    MeshId id = r.meshId();
    if (id == MeshId::None) return;
    const GpuMesh& m = meshes[static_cast<int>(id)];
    DrawItem item;
    item.mesh = id;
    item.texture = &r.texture;
    item.castShadows = r.castShadows;
    item.centre = model.transformPoint(m.centre);
    float sx = Vec3{model.m[0][0], model.m[0][1], model.m[0][2]}.length();
    float sy = Vec3{model.m[1][0], model.m[1][1], model.m[1][2]}.length();
    float sz = Vec3{model.m[2][0], model.m[2][1], model.m[2][2]}.length();
    item.radius = m.radius * std::max({sx, sy, sz});
    fillInstance(item.data, model, r);
    items.push_back(item);
  }

  static void bucketInto(std::vector<Bucket>& buckets, const std::vector<DrawItem>& all, uint32_t index) {
    const DrawItem& it = all[index];
    Texture* tex = it.texture->get();
    for (Bucket& b : buckets)
      if (b.mesh == it.mesh && b.texture == tex) {
        b.items.push_back(index);
        return;
      }
    buckets.push_back({it.mesh, tex, it.texture, {index}, 0});
  }

  void uploadBuckets() {
    upload.clear();
    for (auto* list : {&casters, &opaque})
      for (Bucket& b : *list) {
        b.firstInstance = upload.size();
        for (uint32_t i : b.items) upload.push_back(items[i].data);
      }
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(upload.size() * sizeof(Instance)), upload.data(),
                 GL_STREAM_DRAW);
  }

  Mat4 shadowMatrix(const ViewSetup& v, const Lighting& light, float distance, float& texelWorld) {
    // A sphere around the part of the view that gets shadows, fixed in size
    // so that snapping to texels keeps the shadows from crawling.
    float far = std::min(distance, v.farClip);
    float t = std::tan(v.fov * kDegToRad * 0.5f);
    Vec3 corners[8];
    int k = 0;
    for (float d : {v.nearClip, far})
      for (float sx : {-1.0f, 1.0f})
        for (float sy : {-1.0f, 1.0f}) corners[k++] = v.eye + v.rotation * Vec3{sx * d * t * v.aspect, sy * d * t, d};
    // The sphere centre on the view axis nearest to all corners.
    float hFar2 = far * far * t * t * (1 + v.aspect * v.aspect);
    float hNear2 = v.nearClip * v.nearClip * t * t * (1 + v.aspect * v.aspect);
    float z = std::clamp((far * far + hFar2 - v.nearClip * v.nearClip - hNear2) / (2 * (far - v.nearClip)),
                         v.nearClip, far);
    Vec3 centre = v.eye + v.rotation * Vec3{0, 0, z};
    float radius = 0;
    for (const Vec3& c : corners) radius = std::max(radius, (c - centre).length());
    radius = std::ceil(radius * 4.0f) / 4.0f;

    Vec3 dir = -light.sunTowards;
    Quat rot = Quat::lookRotation(dir, std::fabs(dir.y) > 0.99f ? Vec3::forward() : Vec3::up());
    Mat4 lightRot = Mat4::rotation(rot.inverse());
    Vec3 c = lightRot.transformPoint(centre);
    texelWorld = 2 * radius / static_cast<float>(shadowSize);
    c.x = std::floor(c.x / texelWorld) * texelWorld;
    c.y = std::floor(c.y / texelWorld) * texelWorld;
    const float behind = 80;  // metres of casters between the sun and the shadowed part
    Mat4 ortho = Mat4::orthographic(c.x - radius, c.x + radius, c.y - radius, c.y + radius, c.z - radius - behind,
                                    c.z + radius);
    return ortho * lightRot;
  }

  void drawBuckets(std::vector<Bucket>& buckets, Program& p, RenderPassStats& stats, bool textured) {
    for (Bucket& b : buckets) {
      GpuMesh& m = meshes[static_cast<int>(b.mesh)];
      glBindVertexArray(m.vao);
      bindInstances(m, b.firstInstance);
      if (textured) {
        glActiveTexture(GL_TEXTURE0);
        GLuint tex = textureFor(*b.ref, true);
        glBindTexture(GL_TEXTURE_2D, tex);
        glBindSampler(0, tex != white && b.texture && !b.texture->linearFilter ? samplerRepeatNearest : samplerRepeat);
      }
      glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, nullptr,
                              static_cast<GLsizei>(b.items.size()));
      stats.drawCalls++;
      stats.instances += static_cast<int>(b.items.size());
    }
    (void)p;
  }

  // Shadow pass, opaque pass and sky into the bound target of w x h.
  void drawWorld(const ViewSetup& v, const Lighting& light, const QualitySettings& q, GLuint targetFbo, int w, int h,
                 RenderStats& stats, bool drawSky, const Color& clear, Clock::time_point buildStarted) {
    auto viewPlanes = frustumPlanes(v.viewProj);
    bool shadows = light.hasSun && light.shadows && q.shadowMapSize > 0;
    if (shadows) ensureShadow(q.shadowMapSize);
    shadows = shadows && shadowFbo;

    opaque.clear();
    casters.clear();
    float texelWorld = 0;
    Mat4 lightViewProj;
    if (shadows) lightViewProj = shadowMatrix(v, light, q.shadowDistance, texelWorld);
    auto lightPlanes = frustumPlanes(lightViewProj);
    for (uint32_t i = 0; i < items.size(); ++i) {
      const DrawItem& it = items[i];
      if (sphereVisible(viewPlanes, it.centre, it.radius))
        bucketInto(opaque, items, i);
      else
        stats.culled++;
      if (shadows && it.castShadows && sphereVisible(lightPlanes, it.centre, it.radius)) bucketInto(casters, items, i);
    }
    stats.buildMs += std::chrono::duration<double, std::milli>(Clock::now() - buildStarted).count();
    uploadBuckets();

    if (shadows) {
      glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
      glViewport(0, 0, shadowSize, shadowSize);
      glDepthMask(GL_TRUE);
      glClear(GL_DEPTH_BUFFER_BIT);
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GL_LEQUAL);
      glDisable(GL_CULL_FACE);  // planes cast from both sides
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(1.5f, 3.0f);
      shadow.use();
      shadow.set("uLightViewProj", lightViewProj);
      drawBuckets(casters, shadow, stats.shadow, false);
      glDisable(GL_POLYGON_OFFSET_FILL);
    }

    glBindFramebuffer(GL_FRAMEBUFFER, targetFbo);
    glViewport(0, 0, w, h);
    glDepthMask(GL_TRUE);
    glClearColor(clear.r, clear.g, clear.b, clear.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glDisable(GL_BLEND);

    mesh.use();
    mesh.set("uViewProj", v.viewProj);
    mesh.set("uLightViewProj", lightViewProj);
    mesh.set("uShadowNormalOffset", texelWorld * 1.5f);
    mesh.set("uAlbedo", 0);
    mesh.set("uShadowMap", 1);
    mesh.set("uShadowOn", shadows ? 1.0f : 0.0f);
    mesh.set("uShadowStrength", light.shadowStrength);
    mesh.set("uShadowTexel", Vec2{shadowSize ? 1.0f / shadowSize : 0.0f, shadowSize ? 1.0f / shadowSize : 0.0f});
    mesh.set("uShadowDistance", q.shadowDistance);
    mesh.set("uSunDir", light.sunTowards);
    mesh.set("uSunColor", light.hasSun ? light.sunColor : Vec3{0, 0, 0});
    // Ambient from above is the sky averaged over the dome, from below the
    // ground's bounce; kept well under the sun so shadows read clearly.
    Vec3 skyLin = (linear(light.sky) + linear(light.horizon)) * 0.5f;
    mesh.set("uSkyAmbient", skyLin * (0.55f * light.ambientIntensity));
    mesh.set("uGroundAmbient", linear(light.ground) * (0.45f * light.ambientIntensity));
    mesh.set("uCameraPos", v.eye);
    mesh.set("uFogColor", linear(light.horizon));
    mesh.set("uFogDensity", light.fogDensity);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadows ? shadowTex : 0);
    glBindSampler(1, 0);
    // Some drivers refuse a shadow sampler with nothing bound: keep a depth texture there.
    if (!shadows && shadowTex) glBindTexture(GL_TEXTURE_2D, shadowTex);
    drawBuckets(opaque, mesh, stats.opaque, true);

    if (drawSky) {
      Mat4 rotOnly = v.proj * Mat4::rotation(v.rotation.inverse());
      sky.use();
      sky.set("uInvViewProj", rotOnly.inverse());
      sky.set("uSkyColor", rgb(light.sky));
      sky.set("uHorizonColor", rgb(light.horizon));
      sky.set("uGroundColor", rgb(light.ground));
      sky.set("uSunDir", light.sunTowards);
      Color tint = Color::lerp(light.sunTint, Color::white(), 0.6f);
      sky.set("uSunTint", Vec3{tint.r, tint.g * 0.97f, tint.b * 0.88f});
      sky.set("uSunSize", light.hasSun ? light.sunSize : 0.0f);
      glDepthMask(GL_FALSE);
      glDisable(GL_CULL_FACE);
      glBindVertexArray(skyVao);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      stats.sky.drawCalls++;
      glDepthMask(GL_TRUE);
    }
    glBindVertexArray(0);
  }

  void drawBillboards(const ViewSetup& v, RenderStats& stats) {
    if (billboardBatches.empty()) return;
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    billboard.use();
    billboard.set("uViewProj", v.viewProj);
    billboard.set("uCameraRight", v.rotation * Vec3::right());
    billboard.set("uCameraUp", v.rotation * Vec3::up());
    billboard.set("uTexture", 0);
    glBindVertexArray(billboardVao);
    Vec3 forward = v.rotation * Vec3::forward();
    for (BillboardBatch& batch : billboardBatches) {
      if (batch.billboards.empty()) continue;
      if (batch.blend == BlendMode::Alpha) {
        std::sort(batch.billboards.begin(), batch.billboards.end(), [&](const Billboard& a, const Billboard& b) {
          return Vec3::dot(a.position - v.eye, forward) > Vec3::dot(b.position - v.eye, forward);
        });
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      } else {
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
      }
      billboardUpload.clear();
      for (const Billboard& b : batch.billboards)
        billboardUpload.push_back({{b.position.x, b.position.y, b.position.z}, b.size, b.rotation,
                                   {b.color.r, b.color.g, b.color.b, b.color.a}});
      glBindBuffer(GL_ARRAY_BUFFER, billboardBuffer);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(billboardUpload.size() * sizeof(BillboardInstance)),
                   billboardUpload.data(), GL_STREAM_DRAW);
      glActiveTexture(GL_TEXTURE0);
      bool textured = batch.texture != nullptr;
      glBindTexture(GL_TEXTURE_2D, textured ? textureFor(batch.texture, false) : white);
      glBindSampler(0, samplerClamp);
      billboard.set("uUseTexture", textured ? 1.0f : 0.0f);
      glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(billboardUpload.size()));
      stats.billboards.drawCalls++;
      stats.billboards.instances += static_cast<int>(billboardUpload.size());
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
  }

  void drawUi(const UiDrawList& list, int w, int h, RenderStats& stats) {
    if (list.commands.empty() || list.vertices.empty() || list.indices.empty()) return;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    ui.use();
    ui.set("uScreenSize", Vec2{static_cast<float>(w), static_cast<float>(h)});
    ui.set("uTexture", 0);
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.vertices.size() * sizeof(UiVertex)),
                 list.vertices.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.indices.size() * sizeof(uint32_t)),
                 list.indices.data(), GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    const uint32_t indexCount = static_cast<uint32_t>(list.indices.size());
    const size_t n = list.commands.size();
    for (size_t i = 0; i < n;) {
      const UiDrawCommand& c = list.commands[i];
      // Neighbouring commands with the same state and adjoining indices go in one call.
      uint32_t count = c.indexCount;
      size_t j = i + 1;
      while (j < n) {
        const UiDrawCommand& d = list.commands[j];
        if (d.texture != c.texture || d.clip != c.clip || d.alphaTexture != c.alphaTexture ||
            d.firstIndex != c.firstIndex + count || (c.clip && (d.clipMin != c.clipMin || d.clipMax != c.clipMax)))
          break;
        count += d.indexCount;
        ++j;
      }
      i = j;
      if (c.firstIndex >= indexCount || count == 0) continue;
      count = std::min(count, indexCount - c.firstIndex);
      if (c.clip) {
        int x0 = static_cast<int>(std::floor(c.clipMin.x)), y0 = static_cast<int>(std::floor(c.clipMin.y));
        int x1 = static_cast<int>(std::ceil(c.clipMax.x)), y1 = static_cast<int>(std::ceil(c.clipMax.y));
        if (x1 <= x0 || y1 <= y0) continue;
        glEnable(GL_SCISSOR_TEST);
        glScissor(x0, y0, x1 - x0, y1 - y0);
      } else {
        glDisable(GL_SCISSOR_TEST);
      }
      GLuint tex = c.texture ? textureFor(c.texture, false) : white;
      glBindTexture(GL_TEXTURE_2D, tex);
      glBindSampler(0, c.texture && c.texture->linearFilter ? samplerClamp : samplerNearest);
      ui.set("uCoverage", c.alphaTexture && c.texture ? 1.0f : 0.0f);
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(static_cast<uintptr_t>(c.firstIndex) * sizeof(uint32_t)));
      stats.ui.drawCalls++;
      stats.ui.instances++;
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
  }

  // Copies `from` into `to` (resolving samples, scaling with filtering).
  static void blit(GLuint from, int fw, int fh, GLuint to, int tw, int th) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    glBlitFramebuffer(0, 0, fw, fh, 0, 0, tw, th, GL_COLOR_BUFFER_BIT,
                      (fw == tw && fh == th) ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
};

// ---- Renderer -----------------------------------------------------------------

Renderer::Renderer(bool gles, std::string shaderFolder) : impl_(std::make_unique<Impl>()), gles_(gles) {
  ok_ = impl_->init(shaderFolder, gles);
}

Renderer::~Renderer() = default;

void Renderer::finish() { glFinish(); }

void Renderer::renderFrame(Scene& scene, int width, int height, const std::vector<EngineSystem*>& systems,
                           int qualityLevel) {
  if (!ok_ || width <= 0 || height <= 0) return;
  auto started = Clock::now();
  Impl& g = *impl_;
  stats_ = {};
  QualitySettings q = QualitySettings::forLevel(qualityLevel);
  int samples = std::clamp(q.msaaSamples, 1, g.maxSamples);
  int sw = std::max(1, static_cast<int>(std::lround(width * q.renderScale)));
  int sh = std::max(1, static_cast<int>(std::lround(height * q.renderScale)));
  if (q.shadowMapSize <= 0) g.releaseShadow();
  Impl::makeTarget(g.scene, sw, sh, samples, false, true);
  Impl::makeTarget(g.frame, width, height, 1, true, false);
  bool needResolve = samples > 1 && (sw != width || sh != height);
  if (needResolve)
    Impl::makeTarget(g.resolved, sw, sh, 1, true, false);
  else
    g.resolved.release();

  RenderWorld* world = scene.findExtension<RenderWorld>();
  Camera* camera = world ? world->activeCamera() : nullptr;
  ViewSetup view;
  if (camera) {
    Vec3 eye;
    Quat rot;
    renderPoseOf(camera->gameObject(), eye, rot);
    view.eye = eye;
    view.rotation = rot;
    view.fov = std::clamp(camera->fieldOfView, 1.0f, 179.0f);
    view.nearClip = std::max(camera->nearClip, 1e-3f);
    view.farClip = std::max(camera->farClip, view.nearClip * 1.01f);
    view.aspect = static_cast<float>(width) / static_cast<float>(height);
    finishView(view);

    auto buildStarted = Clock::now();
    g.items.clear();
    RenderPoseCache poses;
    for (MeshRenderer* r : world->renderers()) g.addItem(*r, poses.worldMatrix(r->gameObject()));
    Lighting light = lightingOf(world);
    g.drawWorld(view, light, q, g.scene.fbo, sw, sh, stats_, true, Color(0, 0, 0, 1), buildStarted);

    g.billboardBatches.clear();
    for (EngineSystem* s : systems) s->collectBillboards(scene, view.eye, g.billboardBatches);
    g.drawBillboards(view, stats_);
  } else {
    // Nothing to look through (a menu): a plain dark backdrop under the UI.
    glBindFramebuffer(GL_FRAMEBUFFER, g.scene.fbo);
    glViewport(0, 0, sw, sh);
    glClearColor(0.08f, 0.09f, 0.11f, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  if (needResolve) {
    Impl::blit(g.scene.fbo, sw, sh, g.resolved.fbo, sw, sh);
    Impl::blit(g.resolved.fbo, sw, sh, g.frame.fbo, width, height);
  } else {
    Impl::blit(g.scene.fbo, sw, sh, g.frame.fbo, width, height);
  }

  glBindFramebuffer(GL_FRAMEBUFFER, g.frame.fbo);
  glViewport(0, 0, width, height);
  for (EngineSystem* s : systems) {
    g.uiList.clear();
    s->collectUi(scene, g.uiList);
    g.drawUi(g.uiList, width, height, stats_);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  g.purgeTextures();
  frameWidth_ = width;
  frameHeight_ = height;
  stats_.cpuMs = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
}

void Renderer::presentTo(int windowWidth, int windowHeight) {
  if (!ok_ || frameWidth_ <= 0) return;
  Impl::blit(impl_->frame.fbo, frameWidth_, frameHeight_, 0, windowWidth, windowHeight);
}

bool Renderer::readFrame(std::vector<uint8_t>& rgba, int& width, int& height) {
  if (!ok_ || frameWidth_ <= 0) return false;
  width = frameWidth_;
  height = frameHeight_;
  rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  glBindFramebuffer(GL_FRAMEBUFFER, impl_->frame.fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // the frame is opaque
  return true;
}

namespace {

// The template's mesh renderers as the picture sees them: relative to the
// root, which stands at the origin unrotated and unscaled.
void collectPictureItems(const GameObject& obj, const Mat4& parentToRoot, bool isRoot,
                         std::vector<std::pair<MeshRenderer*, Mat4>>& out) {
  if (!obj.activeSelf()) return;
  const Transform& t = obj.transform();
  Mat4 local = isRoot ? Mat4::identity() : Mat4::trs(t.localPosition(), t.localRotation(), t.localScale());
  Mat4 toRoot = parentToRoot * local;
  for (auto& c : obj.components())
    if (auto* r = dynamic_cast<MeshRenderer*>(c.get()); r && r->enabled() && !c->isDestroyed())
      out.emplace_back(r, toRoot);
  for (GameObject* child : t.children()) collectPictureItems(*child, toRoot, false, out);
}

}  // namespace

bool Renderer::renderPicture(const GameObject& root, int size, Texture& out) {
  if (!ok_ || size <= 0) return false;
  Impl& g = *impl_;
  std::vector<std::pair<MeshRenderer*, Mat4>> found;
  collectPictureItems(root, Mat4::identity(), true, found);
  g.items.clear();
  for (auto& [r, m] : found) g.addItem(*r, m);
  if (g.items.empty()) return false;

  // Bounds of the meshes, from their boxes' corners.
  Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  for (auto& [r, m] : found) {
    const MeshData* data = builtinMesh(r->meshId());
    if (!data) continue;
    for (int i = 0; i < 8; ++i) {
      Vec3 p{i & 1 ? data->boundsMax.x : data->boundsMin.x, i & 2 ? data->boundsMax.y : data->boundsMin.y,
             i & 4 ? data->boundsMax.z : data->boundsMin.z};
      Vec3 w = m.transformPoint(p);
      lo = Vec3::min(lo, w);
      hi = Vec3::max(hi, w);
    }
  }
  Vec3 centre = (lo + hi) * 0.5f;
  float radius = std::max((hi - lo).length() * 0.5f, 0.01f);

  // Three-quarter view: from the front left, a little above.
  ViewSetup v;
  v.fov = 30;
  v.aspect = 1;
  v.rotation = Quat::euler(25, 35, 0);
  float distance = radius / std::sin(v.fov * 0.5f * kDegToRad) * 1.02f;
  v.eye = centre - v.rotation * Vec3::forward() * distance;
  v.nearClip = std::max(0.01f, distance - radius * 1.5f);
  v.farClip = distance + radius * 1.5f;
  finishView(v);

  // The scene's sun and sky colours, with the sun always over the viewer's left shoulder.
  Scene* active = Engine::currentOrNull() ? Engine::current().scenes().active() : nullptr;
  Lighting light = lightingOf(active ? active->findExtension<RenderWorld>() : nullptr);
  if (!light.hasSun) {
    light.hasSun = true;
    light.sunColor = {1, 1, 1};
    light.shadows = true;
  }
  light.sunTowards = (v.rotation * Vec3{-0.55f, 0.75f, -0.4f}).normalized();
  light.fogDensity = 0;
  QualitySettings q;
  q.shadowMapSize = 1024;
  q.shadowDistance = v.farClip;

  int samples = std::min(4, g.maxSamples);
  Impl::makeTarget(g.pictureMs, size, size, samples, false, true);
  Impl::makeTarget(g.picture, size, size, 1, true, false);
  RenderStats pictureStats;
  g.drawWorld(v, light, q, g.pictureMs.fbo, size, size, pictureStats, false, Color(0, 0, 0, 0), Clock::now());
  Impl::blit(g.pictureMs.fbo, size, size, g.picture.fbo, size, size);

  out.resize(size, size);
  glBindFramebuffer(GL_FRAMEBUFFER, g.picture.fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, out.pixels().data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // Edges were blended toward a transparent black; undo that so the picture
  // sits cleanly on any panel.
  auto& px = out.pixels();
  for (size_t i = 0; i + 3 < px.size(); i += 4) {
    int a = px[i + 3];
    if (a > 0 && a < 255)
      for (int c = 0; c < 3; ++c) px[i + c] = static_cast<uint8_t>(std::min(255, px[i + c] * 255 / a));
  }
  out.touch();
  return true;
}

}  // namespace bw

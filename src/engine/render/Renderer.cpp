/*
 * Draws a scene with OpenGL into an offscreen frame, and makes separate pictures of a scene's view
 * or of one object tree. Each path fills the shared list of draw items; drawWorld culls and groups
 * them into instanced batches, uploads these, then draws shadows, meshes and, if asked, the sky.
 * Billboards follow while the target still holds its depth, then colour is resolved or scaled
 * where needed, and the UI goes on top of the frame. The paths share item lists, buffers and
 * shadow map, so one has to finish before another starts.
 */
#include "engine/render/Renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>

#include "engine/log/Log.h"
#include "engine/math/Scalar.h"
#include "engine/render/Camera.h"
#include "engine/render/FrustumCulling.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderPose.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/ShadowFitting.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace bw {

QualitySettings QualitySettings::forLevel(int level) {
  // An out-of-range level is pulled to the nearest end, so -3 gives the row for 0. The braces fill
  // the fields by position: reordering the fields of the struct would change the meaning of the
  // rows.
  switch (std::clamp(level, 0, kLevels - 1)) {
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

// ---- colour helpers ---------------------------------------------------------

Vec3 rgb(const Color& c) { return {c.r, c.g, c.b}; }
// Approximates the display curve with a power of 2.2, so 0.5 becomes about 0.22. Negative input is
// raised to 0 first, because pow of a negative base with a fractional exponent is NaN.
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
// 16 + 9 + 2 + 4 + 3 = 34 floats with no padding. bindInstances takes its stride and offsets from
// this struct, so a new field needs an attribute there and a new count here.
static_assert(sizeof(Instance) == 34 * sizeof(float));

// One billboard as the vertex shader reads it; init describes these fields to GL as attributes 0
// to 3, advancing once per instance.
struct BillboardInstance {
  float position[3];
  float size;
  float rotation;
  float color[4];
};

// A rectangle of a render target, pixels from the bottom left.
struct CoverPixels {
  int x, y, width, height;
};

// One mesh to draw, with its bounds for culling and its finished instance data. Buckets refer to
// it by index, so the list must not be reordered between bucketing and upload.
struct DrawItem {
  MeshId mesh;
  const TextureRef* texture;  // points into the renderer's component, valid during the frame
  bool castShadows;
  Vec3 centre;  // bounding sphere, world
  float radius;
  Instance data;
};

// Items that share mesh and texture and so go out in one instanced draw call. `texture` is the key
// for grouping, while `ref` is what the texture cache is asked with.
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
  // The division by det is left out, as only its sign affects a direction. For a scale of (2, 1,
  // 1) the columns become (1,0,0), (0,2,0), (0,0,2), so a normal (1,1,0) turns to (1,2,0), away
  // from the stretched axis.
  Vec3 na = Vec3::cross(b, c), nb = Vec3::cross(c, a), nc = Vec3::cross(a, b);
  // dot(a, b x c) is the determinant. It is negative for a mirrored matrix, and without this sign
  // the normals of mirrored objects would point inwards.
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
  // The target colour carries the object's own alpha, so a highlight leaves opacity alone. With a
  // highlight alpha of 0.5, a red of 0.2 pulled towards 1.0 becomes 0.6, and emission gains 1.0 *
  // 0.5 * 0.25 = 0.125.
  const Color shown = Color::lerp(r.color, Color(r.highlight.r, r.highlight.g, r.highlight.b, r.color.a), h);
  out.color[0] = shown.r;
  out.color[1] = shown.g;
  out.color[2] = shown.b;
  out.color[3] = shown.a;
  out.emission[0] = r.emission.r + r.highlight.r * h * 0.25f;
  out.emission[1] = r.emission.g + r.highlight.g * h * 0.25f;
  out.emission[2] = r.emission.b + r.highlight.b * h * 0.25f;
}

// Light and sky values for one pass, already clamped. The defaults describe a scene without a sun:
// hasSun and shadows are off, and sunTowards still holds a usable direction.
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

// Accepts a null world, and a world without settings or sun: the settings then come from a default
// RenderSettings built on the first call, and the sun fields keep their defaults. Negative amounts
// are raised to 0.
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
    // The light's direction is the way it shines, so it is negated: a sun shining along (0,-1,0)
    // gives (0,1,0). If the result has no length, straight up is used instead.
    l.sunTowards = (-sun->direction()).normalized();
    if (l.sunTowards.sqrLength() == 0) l.sunTowards = Vec3::up();
    l.sunColor = linear(sun->color) * std::max(0.0f, sun->intensity);
    // Kept as set, not linearised, because the sky pass works with the colours as given, unlike
    // the mesh pass.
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

}  // namespace

// ---- the GL side ------------------------------------------------------------

struct Renderer::Impl {
  bool gles = false;
  ShaderProgram mesh, shadow, sky, billboard, ui, uiPlain;
  GpuMesh meshes[static_cast<int>(MeshId::Count)];
  GLuint instanceBuffer = 0;
  GLuint skyVao = 0;
  GLuint billboardVao = 0, billboardBuffer = 0;
  GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
  GLuint samplerRepeat = 0, samplerRepeatNearest = 0, samplerClamp = 0, samplerNearest = 0;
  GLint maxSamples = 1;

  // These targets are kept between frames and rebuilt by ensure when their settings change. They
  // do not free themselves, so a target added here also needs a release in the destructor.
  RenderTarget scene;     // 3D pass, maybe multisampled, render-scale size
  RenderTarget resolved;  // single-sample copy when scaling a multisampled pass
  RenderTarget frame;     // the finished frame with the UI, window size
  ShadowTarget shadowMap;
  RenderTarget pictureMs, picture;
  RenderTarget viewScene, viewResolved, view;  // pictures of a scene's view (renderView)

  TextureCache textures;

  // Reused every frame.
  std::vector<DrawItem> items;
  // Both hold indices into items and are rebuilt by each drawWorld. Casters and opaque are
  // separate because an object out of view may still throw a shadow into it.
  std::vector<Bucket> opaque, casters;
  std::vector<Instance> upload;
  std::vector<BillboardInstance> billboardUpload;

  bool init(const std::string& folder, bool es) {
    gles = es;
    // Shaders are built before any of the buffers below, so a failure returns with those names
    // still 0. The ui program is built twice, the second time as the variant that drawUi uses for
    // commands without a texture.
    if (!mesh.build(folder, "mesh", es) || !shadow.build(folder, "shadow", es) || !sky.build(folder, "sky", es) ||
        !billboard.build(folder, "billboard", es) || !ui.build(folder, "ui", es) ||
        !uiPlain.build(folder, "ui", es, "ui_plain"))
      return false;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // At least 1, because drawScene clamps the wanted samples between 1 and this value, and a
    // clamp needs its upper end no lower than its lower one.
    maxSamples = std::max(1, maxSamples);
    glGenBuffers(1, &instanceBuffer);
    for (int i = 0; i < static_cast<int>(MeshId::Count); ++i) uploadMesh(static_cast<MeshId>(i));
    // Stays empty: the sky triangle has no vertex attributes, but a core profile still demands a
    // bound vertex array to draw.
    glGenVertexArrays(1, &skyVao);

    glGenVertexArrays(1, &billboardVao);
    glGenBuffers(1, &billboardBuffer);
    glBindVertexArray(billboardVao);
    glBindBuffer(GL_ARRAY_BUFFER, billboardBuffer);
    const GLsizei bs = sizeof(BillboardInstance);
    glEnableVertexAttribArray(0);
    // An attribute pointer records the buffer bound to GL_ARRAY_BUFFER at this moment. Later
    // uploads give that buffer new contents under the same name, so the pointers set here stay
    // valid.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, bs, reinterpret_cast<void*>(offsetof(BillboardInstance, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 1, GL_FLOAT, GL_FALSE, bs, reinterpret_cast<void*>(offsetof(BillboardInstance, size)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, bs, reinterpret_cast<void*>(offsetof(BillboardInstance, rotation)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, bs, reinterpret_cast<void*>(offsetof(BillboardInstance, color)));
    // All four attributes advance per instance, so the four corners of a billboard read the same
    // values and the vertex shader has to tell the corners apart itself.
    for (GLuint a = 0; a < 4; ++a) glVertexAttribDivisor(a, 1);

    glGenVertexArrays(1, &uiVao);
    glGenBuffers(1, &uiVbo);
    glGenBuffers(1, &uiIbo);
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    // The index buffer binding is stored in the vertex array, so uiVao has to be bound first and
    // still be bound here.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
    const GLsizei us = sizeof(UiVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, us, reinterpret_cast<void*>(offsetof(UiVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, us, reinterpret_cast<void*>(offsetof(UiVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, us, reinterpret_cast<void*>(offsetof(UiVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, us, reinterpret_cast<void*>(offsetof(UiVertex, plain)));
    glBindVertexArray(0);

    textures.init();

    // A sampler object overrides the filter and wrap settings of the texture on its unit, so one
    // texture can repeat on a mesh and be clamped in the UI. The first two filter between mip
    // levels and serve meshes; the other two do not.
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

  // Needs the GL context to be current. Names that are still 0 after a failed init are ignored by
  // the glDelete calls that take the arrays below.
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
    scene.release();
    resolved.release();
    frame.release();
    pictureMs.release();
    picture.release();
    viewScene.release();
    viewResolved.release();
    view.release();
    shadowMap.release();
    // The texture cache lets go of its textures when it ends, after this.
  }

  // Puts a builtin mesh into its own vertex array and buffers, once at init. Indices are 16 bits
  // wide, which is why drawBuckets draws with GL_UNSIGNED_SHORT.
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
    // Attributes 3 to 12 are the per-instance ones: four model columns, three normal columns,
    // texture scale, colour and emission. They are enabled here without a pointer, so
    // bindInstances has to run before this vertex array is drawn.
    for (GLuint a = 3; a <= 12; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    m.indexCount = static_cast<GLsizei>(data->indices.size());
    m.centre = (data->boundsMin + data->boundsMax) * 0.5f;
    // Half the diagonal of the bounding box: a box from -0.5 to 0.5 on each axis gives about 0.87.
    // The sphere encloses the box, so culling by it is cautious.
    m.radius = (data->boundsMax - data->boundsMin).length() * 0.5f;
  }

  // Points the instance attributes of `mesh`'s VAO at instance `first` of the buffer.
  void bindInstances(GpuMesh& m, size_t first) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    const GLsizei s = sizeof(Instance);
    // The starting instance is chosen by shifting the pointers, not by the draw call. With 136
    // bytes an instance, first = 3 gives a base of 408, and the colour, 108 bytes in, is read from
    // 516. The pointers go into the bound vertex array, so the caller binds the mesh's first.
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

  // ---- gathering ----
  void addItem(MeshRenderer& r, const Mat4& model) {
    MeshId id = r.meshId();
    // An object without a mesh adds nothing, and None must not be used as an index into meshes.
    if (id == MeshId::None) return;
    const GpuMesh& m = meshes[static_cast<int>(id)];
    DrawItem item;
    item.mesh = id;
    // The item keeps a pointer into the component, so the renderer must outlive the drawing. Both
    // users of the list clear it before filling it again.
    item.texture = &r.texture;
    item.castShadows = r.castShadows;
    item.centre = model.transformPoint(m.centre);
    float sx = Vec3{model.m[0][0], model.m[0][1], model.m[0][2]}.length();
    float sy = Vec3{model.m[1][0], model.m[1][1], model.m[1][2]}.length();
    float sz = Vec3{model.m[2][0], model.m[2][1], model.m[2][2]}.length();
    // A sphere cannot follow uneven scaling, so the longest axis decides: a scale of (4, 1, 1)
    // makes the radius four times as large.
    item.radius = m.radius * std::max({sx, sy, sz});
    fillInstance(item.data, model, r);
    items.push_back(item);
  }

  // Adds the item to the bucket with its mesh and texture, or opens a new one. Untextured items
  // share a null key. The search is linear, so its cost grows with the number of distinct pairs,
  // not just with the objects.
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
    // Casters and opaque share one buffer, casters first: with 2 casters, the first opaque bucket
    // starts at instance 2. An item in both lists is copied twice. The copy follows the order
    // inside the buckets, so sorting has to be done before this.
    for (auto* list : {&casters, &opaque})
      for (Bucket& b : *list) {
        b.firstInstance = upload.size();
        for (uint32_t i : b.items) upload.push_back(items[i].data);
      }
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(upload.size() * sizeof(Instance)), upload.data(),
                 GL_STREAM_DRAW);
  }

  // Draws one call per bucket with the program the caller has already put in use. Needs
  // uploadBuckets to have run, since firstInstance points into that upload. The shadow pass leaves
  // `textured` off and skips the texture binding.
  void drawBuckets(std::vector<Bucket>& buckets, ShaderProgram& p, RenderPassStats& stats, bool textured) {
    for (Bucket& b : buckets) {
      GpuMesh& m = meshes[static_cast<int>(b.mesh)];
      glBindVertexArray(m.vao);
      bindInstances(m, b.firstInstance);
      if (textured) {
        glActiveTexture(GL_TEXTURE0);
        GLuint tex = textures.textureFor(*b.ref, true);
        glBindTexture(GL_TEXTURE_2D, tex);
        // The cache's white texture takes the smooth sampler even when the bucket's own texture
        // asks for nearest filtering.
        const bool nearest = tex != textures.white() && b.texture && !b.texture->linearFilter;
        glBindSampler(0, nearest ? samplerRepeatNearest : samplerRepeat);
      }
      glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, nullptr,
                              static_cast<GLsizei>(b.items.size()));
      stats.drawCalls++;
      stats.instances += static_cast<int>(b.items.size());
    }
    (void)p;
  }

  // Sets the depth of the covered rectangles (target pixels) nearest, so that
  // every surface and the sky fail the depth test there and go unshaded.
  static void maskCovered(const std::vector<CoverPixels>& covers) {
    // Has to run after the full depth clear, which would wipe the mask, and with depth writes on,
    // since glClear obeys the depth mask. With 0 stored, a fragment behind the near plane fails
    // GL_LEQUAL.
    if (covers.empty()) return;
    glEnable(GL_SCISSOR_TEST);
    glClearDepthf(0);
    for (const CoverPixels& c : covers) {
      glScissor(c.x, c.y, c.width, c.height);
      glClear(GL_DEPTH_BUFFER_BIT);
    }
    // Back to the far value, or the next full clear would fill the depth with 0 and nothing behind
    // the near plane would be drawn.
    glClearDepthf(1);
    glDisable(GL_SCISSOR_TEST);
  }

  // Shadow pass, opaque pass and sky into the bound target of w x h; what
  // `covered` holds is left unshaded.
  void drawWorld(const RenderView& v, const Lighting& light, const QualitySettings& q, GLuint targetFbo, int w, int h,
                 RenderStats& stats, bool drawSky, const Color& clear, Clock::time_point buildStarted,
                 const std::vector<CoverPixels>& covered = {}) {
    auto viewPlanes = frustumPlanes(v.viewProj);
    bool shadows = light.hasSun && light.shadows && q.shadowMapSize > 0;
    // The map is shared by frames, views and object pictures, so a caller asking for another size
    // makes it be rebuilt. If it cannot be made, fbo is 0 and the next line turns shadows off for
    // this pass. This may also bind another framebuffer, which is harmless as the target is bound
    // further down.
    if (shadows) shadowMap.ensure(q.shadowMapSize);
    shadows = shadows && shadowMap.fbo;

    opaque.clear();
    casters.clear();
    float texelWorld = 0;
    Mat4 lightViewProj;
    if (shadows) {
      ShadowFit fit = fitShadow(v, light.sunTowards, q.shadowDistance, shadowMap.size);
      lightViewProj = fit.lightViewProj;
      texelWorld = fit.texelWorld;
    }
    auto lightPlanes = frustumPlanes(lightViewProj);
    for (uint32_t i = 0; i < items.size(); ++i) {
      const DrawItem& it = items[i];
      // Visibility is tested twice: against the camera for drawing and against the light for
      // casting. The culled count covers the camera test alone, so a culled object may still be
      // drawn into the shadow map.
      if (sphereVisible(viewPlanes, it.centre, it.radius))
        bucketInto(opaque, items, i);
      else
        stats.culled++;
      if (shadows && it.castShadows && sphereVisible(lightPlanes, it.centre, it.radius)) bucketInto(casters, items, i);
    }
    // Nearest first within each call, so that what stands behind fails the
    // depth test before it is shaded: on a CPU rasteriser shading is the frame.
    for (Bucket& b : opaque)
      std::sort(b.items.begin(), b.items.end(), [&](uint32_t a, uint32_t c) {
        return (items[a].centre - v.eye).sqrLength() < (items[c].centre - v.eye).sqrLength();
      });
    // Counts from the caller's start time, so gathering the items is included while the upload and
    // the GL calls are not.
    stats.buildMs += std::chrono::duration<double, std::milli>(Clock::now() - buildStarted).count();
    uploadBuckets();

    if (shadows) {
      glBindFramebuffer(GL_FRAMEBUFFER, shadowMap.fbo);
      glViewport(0, 0, shadowMap.size, shadowMap.size);
      // Depth writes must be on before the clear, because glClear leaves the depth buffer alone
      // while the mask is off.
      glDepthMask(GL_TRUE);
      glClear(GL_DEPTH_BUFFER_BIT);
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GL_LEQUAL);
      glDisable(GL_CULL_FACE);  // planes cast from both sides
      glEnable(GL_POLYGON_OFFSET_FILL);
      // Pushes the stored depth slightly away from the light, more on slanted faces, so that a lit
      // surface does not shadow itself through rounding.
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
    maskCovered(covered);
    glEnable(GL_DEPTH_TEST);
    // GL_LEQUAL also lets through a fragment exactly at the far plane, where the cleared depth of
    // 1 would reject it under GL_LESS.
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glDisable(GL_BLEND);

    mesh.use();
    mesh.set("uViewProj", v.viewProj);
    mesh.set("uLightViewProj", lightViewProj);
    // One and a half shadow texels in world units, so the offset follows the resolution: texels
    // 0.04 wide give 0.06. Without shadows it is 0.
    mesh.set("uShadowNormalOffset", texelWorld * 1.5f);
    mesh.set("uAlbedo", 0);
    mesh.set("uShadowMap", 1);
    mesh.set("uShadowOn", shadows ? 1.0f : 0.0f);
    mesh.set("uShadowStrength", light.shadowStrength);
    mesh.set("uShadowTexel", Vec2{shadowMap.size ? 1.0f / shadowMap.size : 0.0f, shadowMap.size ? 1.0f / shadowMap.size : 0.0f});
    mesh.set("uShadowDistance", q.shadowDistance);
    mesh.set("uSunDir", light.sunTowards);
    mesh.set("uSunColor", light.hasSun ? light.sunColor : Vec3{0, 0, 0});
    // Ambient from above is the sky averaged over the dome, from below the
    // ground's bounce; kept well under the sun so shadows read clearly.
    Vec3 skyLin = (linear(light.sky) + linear(light.horizon)) * 0.5f;
    // The 0.55 here and the 0.45 for the ground below set how much light reaches faces the sun
    // does not; both scale with the scene's ambient intensity.
    mesh.set("uSkyAmbient", skyLin * (0.55f * light.ambientIntensity));
    mesh.set("uGroundAmbient", linear(light.ground) * (0.45f * light.ambientIntensity));
    mesh.set("uCameraPos", v.eye);
    mesh.set("uFogColor", linear(light.horizon));
    mesh.set("uFogDensity", light.fogDensity);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadows ? shadowMap.texture : 0);
    // The depth comparison is set on the shadow texture itself, and a sampler object left on this
    // unit would override it.
    glBindSampler(1, 0);
    // Some drivers refuse a shadow sampler with nothing bound: keep a depth texture there.
    if (!shadows && shadowMap.texture) glBindTexture(GL_TEXTURE_2D, shadowMap.texture);
    // Meshes go before the sky, so that sky pixels behind them fail the depth test and are not
    // shaded.
    drawBuckets(opaque, mesh, stats.opaque, true);

    if (drawSky) {
      // The camera's position is left out, so the sky turns with the view but does not shift as
      // the camera moves.
      Mat4 rotOnly = v.proj * Mat4::rotation(v.rotation.inverse());
      sky.use();
      sky.set("uInvViewProj", rotOnly.inverse());
      sky.set("uSkyColor", rgb(light.sky));
      sky.set("uHorizonColor", rgb(light.horizon));
      sky.set("uGroundColor", rgb(light.ground));
      sky.set("uSunDir", light.sunTowards);
      // Moves the sun's colour 60% towards white, then takes a little green and blue away for
      // warmth: pure red (1, 0, 0) becomes (1, 0.6, 0.6) and is sent as about (1, 0.58, 0.53).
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

  // Sorts the alpha-blended batches back to front in place.
  void drawBillboards(const RenderView& v, std::vector<BillboardBatch>& billboardBatches, RenderStats& stats) {
    // Expects the framebuffer, viewport and depth that drawWorld left behind, so it has to follow
    // it directly, before any blit. An empty list changes no GL state.
    if (billboardBatches.empty()) return;
    glEnable(GL_DEPTH_TEST);
    // Billboards are tested against the depth of the meshes but write none, so a see-through one
    // does not cut out those drawn after it.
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
        // Ordered by depth along the view direction, farthest first. This holds within one batch;
        // the batches themselves are drawn in list order.
        std::sort(batch.billboards.begin(), batch.billboards.end(), [&](const Billboard& a, const Billboard& b) {
          return Vec3::dot(a.position - v.eye, forward) > Vec3::dot(b.position - v.eye, forward);
        });
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      } else {
        // Additive light gives the same sum in any order, so no sorting is needed. The target's
        // alpha is left as it was.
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
      glBindTexture(GL_TEXTURE_2D, textured ? textures.textureFor(batch.texture, false) : textures.white());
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
    // Draws the commands in list order into the framebuffer the caller has bound, so later ones
    // land on top. There is no depth test.
    if (list.commands.empty() || list.vertices.empty() || list.indices.empty()) return;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const Vec2 screenSize{static_cast<float>(w), static_cast<float>(h)};
    uiPlain.use();
    uiPlain.set("uScreenSize", screenSize);
    ui.use();
    ui.set("uScreenSize", screenSize);
    ui.set("uTexture", 0);
    // inUse and blending mirror the GL state so that repeated switches can be skipped. They must
    // match the calls above: ui was put in use last, and blending is on.
    const ShaderProgram* inUse = &ui;
    bool blending = true;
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
      // `c` stays the first command while count grows. Commands starting at 0, 6 and 12 with 6
      // indices each and equal state become one draw of 18. Only neighbours are joined, which
      // keeps the painting order.
      while (j < n) {
        const UiDrawCommand& d = list.commands[j];
        if (d.texture != c.texture || d.clip != c.clip || d.alphaTexture != c.alphaTexture || d.opaque != c.opaque ||
            d.firstIndex != c.firstIndex + count || (c.clip && (d.clipMin != c.clipMin || d.clipMax != c.clipMax)))
          break;
        count += d.indexCount;
        ++j;
      }
      // Moves on before the checks below, since a `continue` with i unchanged would loop forever.
      i = j;
      if (c.firstIndex >= indexCount || count == 0) continue;
      // Keeps the draw inside the index buffer: with 30 indices, a run of 12 starting at 24 is cut
      // to 6.
      count = std::min(count, indexCount - c.firstIndex);
      if (c.clip) {
        // Rounded outwards so that partly covered pixels are kept: a clip from 10.4 to 20.2
        // becomes 10 to 21. An empty or inverted rectangle is skipped below, as glScissor rejects
        // negative sizes.
        int x0 = static_cast<int>(std::floor(c.clipMin.x)), y0 = static_cast<int>(std::floor(c.clipMin.y));
        int x1 = static_cast<int>(std::ceil(c.clipMax.x)), y1 = static_cast<int>(std::ceil(c.clipMax.y));
        if (x1 <= x0 || y1 <= y0) continue;
        glEnable(GL_SCISSOR_TEST);
        glScissor(x0, y0, x1 - x0, y1 - y0);
      } else {
        glDisable(GL_SCISSOR_TEST);
      }
      // Opaque quads replace what is under them: no read of the target, no blend.
      if (c.opaque == blending) {
        if (c.opaque)
          glDisable(GL_BLEND);
        else
          glEnable(GL_BLEND);
        blending = !c.opaque;
      }
      // Plain colour goes through a program that samples nothing.
      const ShaderProgram* wanted = c.texture ? &ui : &uiPlain;
      if (wanted != inUse) {
        wanted->use();
        inUse = wanted;
      }
      if (c.texture) {
        glBindTexture(GL_TEXTURE_2D, textures.textureFor(c.texture, false));
        glBindSampler(0, c.texture->linearFilter ? samplerClamp : samplerNearest);
        // ui is certain to be the program in use here, because a command with a texture selected
        // it just above.
        ui.set("uCoverage", c.alphaTexture ? 1.0f : 0.0f);
      }
      // The last argument is a byte offset into the bound index buffer: index 6 starts at byte 24.
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(static_cast<uintptr_t>(c.firstIndex) * sizeof(uint32_t)));
      stats.ui.drawCalls++;
      stats.ui.instances++;
    }
    // Clears and framebuffer blits obey the scissor too, so leaving it on would cut off the next
    // blit and the next frame's clear.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
  }

  // The 3D picture of `scene` from its current camera (shadows, meshes, sky,
  // then `billboards` when given) into `out`, a single-sampled target of
  // width x height; `ms` and `resolved` are the passes in between. Without
  // a camera (a menu) a plain dark backdrop. What `covers` (window pixels)
  // hide is not shaded.
  void drawScene(Scene& sceneToDraw, int width, int height, const QualitySettings& q, RenderTarget& ms,
                 RenderTarget& resolve, RenderTarget& out, RenderStats& stats,
                 std::vector<BillboardBatch>* billboards, const std::vector<UiCover>* covers = nullptr) {
    int samples = std::clamp(q.msaaSamples, 1, maxSamples);
    // The size of the 3D pass: a width of 1280 at a scale of 0.75 gives 960. At least one pixel is
    // kept, since a tiny window could round to 0.
    int sw = std::max(1, static_cast<int>(std::lround(width * q.renderScale)));
    int sh = std::max(1, static_cast<int>(std::lround(height * q.renderScale)));
    if (q.shadowMapSize <= 0) shadowMap.release();
    // One sample at the window's size: the 3D pass draws straight into the
    // frame, saving a full-screen copy.
    const bool direct = samples == 1 && sw == width && sh == height;
    if (direct) {
      ms.release();
      // Drawing straight into `out` means it needs its own depth buffer; on the other path `ms`
      // has it. Switching between the two therefore rebuilds `out`.
      out.ensure(width, height, 1, true, true);
    } else {
      ms.ensure(sw, sh, samples, false, true);
      out.ensure(width, height, 1, true, false);
    }
    const GLuint target = direct ? out.fbo : ms.fbo;
    // GL does not allow a blit to resolve samples and change size at once, so that case takes a
    // single-sample copy in between.
    bool needResolve = samples > 1 && (sw != width || sh != height);
    if (needResolve)
      resolve.ensure(sw, sh, 1, true, false);
    else
      resolve.release();

    RenderWorld* world = sceneToDraw.findExtension<RenderWorld>();
    Camera* camera = world ? world->activeCamera() : nullptr;
    if (camera) {
      RenderView view;
      Vec3 eye;
      Quat rot;
      renderPoseOf(camera->gameObject(), eye, rot);
      view.eye = eye;
      view.rotation = rot;
      // Keeps the projection valid whatever the camera holds: an angle between 1 and 179 degrees,
      // a near plane above 0 and a far plane beyond the near one.
      view.fov = std::clamp(camera->fieldOfView, 1.0f, 179.0f);
      view.nearClip = std::max(camera->nearClip, 1e-3f);
      view.farClip = std::max(camera->farClip, view.nearClip * 1.01f);
      // Taken from the output size, not from sw and sh, whose rounding could stretch the picture
      // slightly.
      view.aspect = static_cast<float>(width) / static_cast<float>(height);
      view.finish();

      auto buildStarted = Clock::now();
      items.clear();
      // Lives for this one call, because the body shifts it caches are right only for the current
      // drawing pose.
      RenderPoseCache poses;
      for (MeshRenderer* r : world->renderers()) addItem(*r, poses.worldMatrix(r->gameObject()));
      Lighting light = lightingOf(world);
      drawWorld(view, light, q, target, sw, sh, stats, true, Color(0, 0, 0, 1), buildStarted,
                covers ? coverPixels(*covers, width, height, sw, sh) : std::vector<CoverPixels>{});
      // Before the blits below, because billboards need the depth buffer of the 3D target.
      if (billboards) drawBillboards(view, *billboards, stats);
    } else {
      glBindFramebuffer(GL_FRAMEBUFFER, target);
      glViewport(0, 0, sw, sh);
      glClearColor(0.08f, 0.09f, 0.11f, 1);
      glDepthMask(GL_TRUE);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    if (direct) {
      // The blits end with framebuffer 0 bound; doing the same here leaves callers with one state
      // on either path. They bind `out` again themselves.
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
    } else if (needResolve) {
      blit(ms.fbo, sw, sh, resolve.fbo, sw, sh);
      blit(resolve.fbo, sw, sh, out.fbo, width, height);
    } else {
      blit(ms.fbo, sw, sh, out.fbo, width, height);
    }
  }

  // The target pixels (of a sw x sh target shown at width x height) that lie
  // wholly inside the covers. A scaled target is shown filtered, so its
  // pixels next to a cover's edge still show beside it: those are kept.
  static std::vector<CoverPixels> coverPixels(const std::vector<UiCover>& covers, int width, int height, int sw,
                                              int sh) {
    std::vector<CoverPixels> out;
    const float sx = static_cast<float>(sw) / static_cast<float>(width);
    const float sy = static_cast<float>(sh) / static_cast<float>(height);
    const int margin = (sw == width && sh == height) ? 0 : 1;
    for (const UiCover& c : covers) {
      // Rounds inwards, as a pixel only partly hidden must still be shaded. Shown at 1280 from 960
      // pixels, a cover from 10 to 100 maps to 7.5 and 75, then to 8 and 75, and with the margin
      // of 1 to 9 and 74: 65 pixels wide.
      const int x0 = std::max(0, static_cast<int>(std::ceil(c.min.x * sx)) + margin);
      const int y0 = std::max(0, static_cast<int>(std::ceil(c.min.y * sy)) + margin);
      const int x1 = std::min(sw, static_cast<int>(std::floor(c.max.x * sx)) - margin);
      const int y1 = std::min(sh, static_cast<int>(std::floor(c.max.y * sy)) - margin);
      // Covers too small to hide a whole pixel vanish here, so glScissor gets positive sizes.
      if (x1 > x0 && y1 > y0) out.push_back({x0, y0, x1 - x0, y1 - y0});
    }
    return out;
  }

  // Copies `from` into `to` (resolving samples, scaling with filtering).
  static void blit(GLuint from, int fromWidth, int fromHeight, GLuint to, int toWidth, int toHeight) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    // Equal sizes copy pixel for pixel; otherwise filtering smooths the scaling. Only colour is
    // copied, as GL refuses linear filtering for depth.
    glBlitFramebuffer(0, 0, fromWidth, fromHeight, 0, 0, toWidth, toHeight, GL_COLOR_BUFFER_BIT,
                      (fromWidth == toWidth && fromHeight == toHeight) ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
};

// ---- Renderer -----------------------------------------------------------------

Renderer::Renderer(bool gles, std::string shaderFolder) : impl_(std::make_unique<Impl>()) {
  // A GL context has to be current already. After a failure ok_ is false, and the methods below
  // that draw or read the frame return early.
  ok_ = impl_->init(shaderFolder, gles);
}

// Defined here because destroying the unique_ptr needs the complete Impl, which the header cannot
// see.
Renderer::~Renderer() = default;

void Renderer::finish() { glFinish(); }

// Leaves the finished picture in the offscreen frame; presentTo puts it in the window. A call
// refused by the check below keeps the previous frame and its stats.
void Renderer::renderFrame(Scene& scene, int width, int height, int qualityLevel) {
  if (!ok_ || width <= 0 || height <= 0) return;
  auto started = Clock::now();
  Impl& g = *impl_;
  stats_ = {};
  SceneDrawLists* lists = scene.findExtension<SceneDrawLists>();
  // The UI's covers are passed because the UI is drawn over this picture afterwards and hides what
  // was left unshaded.
  g.drawScene(scene, width, height, QualitySettings::forLevel(qualityLevel), g.scene, g.resolved, g.frame, stats_,
              lists ? &lists->billboards : nullptr, lists ? &lists->ui.covers : nullptr);
  glBindFramebuffer(GL_FRAMEBUFFER, g.frame.fbo);
  glViewport(0, 0, width, height);
  if (lists) g.drawUi(lists->ui, width, height, stats_);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  g.textures.purge();
  // Recorded last, as presentTo and readFrame treat a width above 0 as a sign that there is a
  // frame, and use this size to read it.
  frameWidth_ = width;
  frameHeight_ = height;
  stats_.cpuMs = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
}

// Draws the scene without its UI and reads it back into `out`. It has its own targets and stats,
// so the current frame stays presentable. Without an active camera it returns false and `out` is
// untouched.
bool Renderer::renderView(Scene& scene, int width, int height, int qualityLevel, Texture& out) {
  if (!ok_ || width <= 0 || height <= 0) return false;
  RenderWorld* world = scene.findExtension<RenderWorld>();
  if (!world || !world->activeCamera()) return false;
  Impl& g = *impl_;
  RenderStats viewStats;
  SceneDrawLists* lists = scene.findExtension<SceneDrawLists>();
  // No covers are passed: with no UI on top, the places they leave unshaded would show as holes.
  g.drawScene(scene, width, height, QualitySettings::forLevel(qualityLevel), g.viewScene, g.viewResolved, g.view,
              viewStats, lists ? &lists->billboards : nullptr);
  out.resize(width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, g.view.fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.pixels().data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // A view picture is rare (a save's thumbnail): its targets are not kept.
  g.viewScene.release();
  g.viewResolved.release();
  g.view.release();
  auto& px = out.pixels();
  // Every fourth byte is an alpha; blending may have changed it, and the picture is meant to be
  // opaque.
  for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
  out.touch();
  return true;
}

void Renderer::presentTo(int windowWidth, int windowHeight) {
  if (!ok_ || frameWidth_ <= 0) return;
  // Target 0 is the window's own framebuffer. If the window no longer has the size of the frame,
  // the picture is stretched to fit.
  Impl::blit(impl_->frame.fbo, frameWidth_, frameHeight_, 0, windowWidth, windowHeight);
}

// Fills the buffer with four bytes a pixel, bottom row first as GL delivers it, and waits for the
// GPU to finish drawing. On false the outputs keep their old values.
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
  // Returning here drops the children too, so an inactive object hides its whole branch.
  if (!obj.activeSelf()) return;
  const Transform& t = obj.transform();
  // Ignoring the root's own transform makes the picture independent of where it stands: with the
  // root at (50, 0, 20), a child at local (0, 1, 0) is still collected at (0, 1, 0).
  Mat4 local = isRoot ? Mat4::identity() : Mat4::trs(t.localPosition(), t.localRotation(), t.localScale());
  Mat4 toRoot = parentToRoot * local;
  for (auto& c : obj.components())
    if (auto* r = dynamic_cast<MeshRenderer*>(c.get()); r && r->enabled() && !c->isDestroyed())
      out.emplace_back(r, toRoot);
  for (GameObject* child : t.children()) collectPictureItems(*child, toRoot, false, out);
}

}  // namespace

// Renders the object tree alone, on a transparent background, into a square texture. `lighting`
// may be null, which gives default settings and a white sun. Returns false without touching `out`
// when there is no mesh to show.
bool Renderer::renderPicture(const GameObject& root, int size, Texture& out, const Scene* lighting) {
  if (!ok_ || size <= 0) return false;
  Impl& g = *impl_;
  std::vector<std::pair<MeshRenderer*, Mat4>> found;
  collectPictureItems(root, Mat4::identity(), true, found);
  // Reuses the frame's item list, so this must not run while a scene is being drawn.
  g.items.clear();
  for (auto& [r, m] : found) g.addItem(*r, m);
  if (g.items.empty()) return false;

  // Bounds of the meshes, from their boxes' corners.
  Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  for (auto& [r, m] : found) {
    const MeshData* data = builtinMesh(r->meshId());
    if (!data) continue;
    // The three bits of i pick the low or high side on x, y and z: i = 5 takes max x, min y and
    // max z. All eight corners are needed, since a rotation can make any of them the outermost.
    for (int i = 0; i < 8; ++i) {
      Vec3 p{i & 1 ? data->boundsMax.x : data->boundsMin.x, i & 2 ? data->boundsMax.y : data->boundsMin.y,
             i & 4 ? data->boundsMax.z : data->boundsMin.z};
      Vec3 w = m.transformPoint(p);
      lo = Vec3::min(lo, w);
      hi = Vec3::max(hi, w);
    }
  }
  Vec3 centre = (lo + hi) * 0.5f;
  // The lower limit keeps the camera distance above 0 for a mesh with no extent.
  float radius = std::max((hi - lo).length() * 0.5f, 0.01f);

  // Three-quarter view: from the front left, a little above.
  RenderView v;
  v.fov = 30;
  v.aspect = 1;
  v.rotation = Quat::euler(25, 35, 0);
  // Distance at which a sphere of this radius just touches the sides of the view, plus 2%. For a
  // radius of 1 and half of 30 degrees that is 1 / 0.2588 * 1.02, about 3.94, so the clip planes
  // fall at about 2.44 and 5.44.
  float distance = radius / std::sin(v.fov * 0.5f * kDegToRad) * 1.02f;
  v.eye = centre - v.rotation * Vec3::forward() * distance;
  v.nearClip = std::max(0.01f, distance - radius * 1.5f);
  v.farClip = distance + radius * 1.5f;
  v.finish();

  // The scene's sun and sky colours, with the sun always over the viewer's left shoulder.
  Lighting light = lightingOf(lighting ? lighting->findExtension<RenderWorld>() : nullptr);
  if (!light.hasSun) {
    light.hasSun = true;
    light.sunColor = {1, 1, 1};
    light.shadows = true;
  }
  // The vector is given relative to the camera and turned into the world by its rotation,
  // replacing the scene's own sun direction.
  light.sunTowards = (v.rotation * Vec3{-0.55f, 0.75f, -0.4f}).normalized();
  // The camera distance depends on the object's size, so fog would tint large objects more than
  // small ones.
  light.fogDensity = 0;
  QualitySettings q;
  q.shadowMapSize = 1024;
  // Shadows reach as far as the view does, so the whole object can receive them.
  q.shadowDistance = v.farClip;

  int samples = std::min(4, g.maxSamples);
  g.pictureMs.ensure(size, size, samples, false, true);
  g.picture.ensure(size, size, 1, true, false);
  RenderStats pictureStats;
  // The transparent clear and the missing sky leave alpha 0 wherever no mesh was drawn, which the
  // edge correction below relies on.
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
    // Alpha 0 would divide by zero, and 255 needs no change. A half-covered edge with alpha 128
    // and a stored 100 becomes 100 * 255 / 128 = 199; the limit of 255 catches rounding that would
    // overflow the byte.
    if (a > 0 && a < 255)
      for (int c = 0; c < 3; ++c) px[i + c] = static_cast<uint8_t>(std::min(255, px[i + c] * 255 / a));
  }
  out.touch();
  return true;
}

}  // namespace bw

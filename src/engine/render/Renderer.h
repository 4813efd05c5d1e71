#pragma once
// The GL renderer: shadow map, lit instanced meshes, sky, particles, then the
// UI overlay, into an offscreen frame that is shown in the window or read
// back for screenshots and object pictures. Works on GL 3.3 core and on
// OpenGL ES 3.0 with the same shaders. Needs a current GL context.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "engine/meshes/Mesh.h"
#include "engine/render/DrawLists.h"
#include "engine/render/Texture.h"

namespace bw {

class GameObject;
class Scene;

struct RenderPassStats {
  int drawCalls = 0;
  int instances = 0;
};

// What the last frame (or picture) cost; tests and benchmarks read it.
struct RenderStats {
  RenderPassStats shadow, opaque, sky, billboards, ui;
  int culled = 0;          // mesh renderers outside the view
  double buildMs = 0;      // walking the scene, culling, batching: CPU work before any GL call
  double cpuMs = 0;        // the whole frame call: building and submitting, not waiting for the GPU
};

// What a quality level (0 "Very Low" .. 5 "Ultra") turns on.
struct QualitySettings {
  int shadowMapSize = 0;      // texels a side; 0: no shadows
  int msaaSamples = 1;
  float renderScale = 1;      // of the window size, for the 3D pass
  float shadowDistance = 50;  // metres from the camera
  static constexpr int kLevels = 6;
  static QualitySettings forLevel(int level);
};

class Renderer {
 public:
  // Compiles the shaders in `shaderFolder` for the desktop or the ES context;
  // check ok() (the reason is logged).
  Renderer(bool gles, std::string shaderFolder);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;
  bool ok() const { return ok_; }

  // Draws `scene` from its current camera into a frame of width x height
  // pixels, with the particles and the overlay of its draw lists
  // (SceneDrawLists; none when the scene has none).
  void renderFrame(Scene& scene, int width, int height, int qualityLevel);
  // Draws `scene` from its current camera alone, with its particles but no
  // overlay, into `out` (resized to width x height, opaque): a picture of the
  // player's view. The shown frame stays as it was. False when the scene has
  // no camera or a size is not positive.
  bool renderView(Scene& scene, int width, int height, int qualityLevel, Texture& out);
  // Copies the last frame into the bound window's framebuffer (pixels).
  void presentTo(int windowWidth, int windowHeight);
  // The last frame, RGBA rows bottom to top; false when none was rendered.
  bool readFrame(std::vector<uint8_t>& rgba, int& width, int& height);

  // Draws a template object (or any hierarchy, scene or not) alone into
  // `out` (size x size, transparent background) from a three-quarter view
  // framed to its meshes, lit by the sun and sky of `lighting` (a plain white
  // sun when null or unlit). False when it has nothing to draw.
  bool renderPicture(const GameObject& root, int size, Texture& out, const Scene* lighting);

  const RenderStats& stats() const { return stats_; }
  // Waits until the GPU has finished everything submitted (benchmarks).
  void finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool ok_ = false;
  RenderStats stats_;
  int frameWidth_ = 0, frameHeight_ = 0;
};

}  // namespace bw

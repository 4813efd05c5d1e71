#pragma once
// A headless engine that renders offscreen through the real platform layer
// (SDL offscreen driver, Mesa), and helpers to read pixels of its frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneFile.h"
#include "TempDir.h"

namespace bw::test {

struct Rgb {
  float r, g, b;
  float luma() const { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }
};

inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// A picture with rows bottom to top, as frames and textures keep them.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  Rgb at(int x, int y) const {
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
  }
  // Mean colour of a (2r+1)^2 block, steadier than one pixel.
  Rgb around(Vec2 p, int r = 2) const {
    Rgb sum{0, 0, 0};
    int n = 0;
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx) {
        Rgb c = at(static_cast<int>(p.x) + dx, static_cast<int>(p.y) + dy);
        sum.r += c.r;
        sum.g += c.g;
        sum.b += c.b;
        ++n;
      }
    return {sum.r / n, sum.g / n, sum.b / n};
  }
};

inline std::filesystem::path renderTempDir() {
  return testTempDir("render");
}

class RenderFixture {
 public:
  explicit RenderFixture(bool gles, int width = 320, int height = 240, int quality = 3) : engine_(config(gles)) {
    engine_.setQualityLevel(quality);
    engine_.scenes().scanFolder(engine_.config().assetDir + "/scenes");
    PlatformOptions o;
    o.headless = true;
    o.render = true;
    o.gles = gles;
    o.width = width;
    o.height = height;
    platform_ = Platform::create(o, engine_);
  }
  static EngineConfig config(bool gles) {
    EngineConfig c;
    c.loadTemplates = false;
    c.gles = gles;
    return c;
  }
  Engine& engine() { return engine_; }
  Platform* platform() { return platform_.get(); }
  Renderer* renderer() { return platform_ ? platform_->renderer() : nullptr; }
  Scene& scene() { return engine_.scene(); }
  void useEmptyScene() { engine_.scenes().setActive(std::make_unique<Scene>("Test", 50)); }
  void build(const std::string& objectsJson) {
    buildScene(scene(), json::parse(objectsJson), engine_.templates(), "test");
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine_.frame(1.0f / 60.0f);
  }
  // The last frame, through the PNG a screenshot writes.
  Picture screenshot(const std::string& name) {
    Picture pic;
    auto path = (renderTempDir() / name).string();
    if (!engine_.screenshot(path)) return pic;
    std::string error;
    auto tex = loadTextureFile(path, name, &error);
    if (!tex) return pic;
    pic.width = tex->width();
    pic.height = tex->height();
    pic.rgba = tex->pixels();
    return pic;
  }
  Vec2 screenSize() const {
    return {static_cast<float>(platform_->width()), static_cast<float>(platform_->height())};
  }
  // Where a world point lands on the screen of the scene's camera.
  Vec2 project(const Vec3& world) {
    Camera* cam = Camera::current(scene());
    Vec3 s = cam ? cam->worldToScreenPoint(world, screenSize()) : Vec3{};
    return {s.x, s.y};
  }

 private:
  Engine engine_;
  std::unique_ptr<Platform> platform_;
};

}  // namespace bw::test

#pragma once
// A headless engine with an empty map scene and a log capture, for the game's
// component tests: build objects from a few lines of JSON, step frames.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/scene/SceneFile.h"

namespace bw::test {

class GameTest : public ::testing::Test {
 protected:
  explicit GameTest(bool loadTemplates = false) : engine_(config(loadTemplates)) {
    engine_.scenes().setActive(std::make_unique<Scene>("Test", 2));
  }
  static EngineConfig config(bool loadTemplates) {
    EngineConfig c;
    c.loadTemplates = loadTemplates;
    return c;
  }
  Scene& scene() { return engine_.scene(); }
  Input& input() { return engine_.input(); }
  void frames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) engine_.frame(dt);
  }
  // Builds the objects of a JSON scene text into the active scene.
  void build(const std::string& text) { buildScene(scene(), json::parse(text), engine_.templates(), "test"); }
  GameObject& find(const std::string& path) {
    GameObject* o = scene().find(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }
  template <class T>
  T& comp(const std::string& path) {
    T* c = find(path).getComponent<T>();
    if (!c) throw std::runtime_error("no component on " + path);
    return *c;
  }

  Engine engine_;
  LogCapture log_;
};

// Vectors compared component-wise within `tol`.
inline ::testing::AssertionResult near(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
  if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}

}  // namespace bw::test

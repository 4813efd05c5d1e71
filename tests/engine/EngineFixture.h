#pragma once
// A headless engine with one empty scene, a frame helper and a log capture:
// what the engine's component tests build on. Suites add their systems.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/scene/SceneFile.h"

namespace bw::test {

// No templates or scenes from the assets folder unless a suite asks.
inline EngineConfig headlessConfig() {
  EngineConfig c;
  c.loadTemplates = false;
  return c;
}

class EngineTest : public ::testing::Test {
 protected:
  explicit EngineTest(EngineConfig config = headlessConfig(), std::string sceneName = "Test", int buildIndex = 5)
      : engine_(std::move(config)) {
    engine_.scenes().setActive(std::make_unique<Scene>(std::move(sceneName), buildIndex));
  }

  Scene& scene() { return engine_.scene(); }
  void frames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) engine_.frame(dt);
  }
  // Builds the "objects" of a JSON scene text into the active scene.
  void build(const std::string& text) { buildScene(scene(), json::parse(text), engine_.templates(), "test"); }

  Engine engine_;
  LogCapture log_;
};

}  // namespace bw::test

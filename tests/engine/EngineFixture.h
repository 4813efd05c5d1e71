#pragma once
// The one headless-engine fixture of the test suites: a log capture, then an
// engine with one empty scene, a frame helper and a scene builder. The capture
// comes first so that it also hears what the engine logs while it starts.
// The engine's, the game's and the menus' tests build on it; suites add their
// systems and objects.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/scene/SceneFile.h"

namespace bw::test {

// No templates or scenes from the assets folder unless a suite asks.
inline EngineConfig headlessConfig(bool loadTemplates = false) {
  EngineConfig c;
  c.loadTemplates = loadTemplates;
  return c;
}

class EngineTest : public ::testing::Test {
 protected:
  explicit EngineTest(EngineConfig config = headlessConfig(), std::string sceneName = "Test", int buildIndex = 5)
      : engine_(std::move(config)) {
    engine_.scenes().setActive(std::make_unique<Scene>(std::move(sceneName), buildIndex));
  }

  Scene& scene() { return engine_.scene(); }
  Input& input() { return engine_.input(); }
  void frames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) engine_.frame(dt);
  }
  // Builds the "objects" of a JSON scene text into the active scene.
  void build(const std::string& text) { buildScene(scene(), json::parse(text), engine_.templates(), "test"); }

  LogCapture log_;  // first: it hears the engine's construction
  Engine engine_;
};

}  // namespace bw::test

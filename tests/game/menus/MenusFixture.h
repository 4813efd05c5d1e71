#pragma once
// A headless engine with an empty scene, a log capture and a frame helper,
// for the menu and HUD components.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/scene/SceneFile.h"

namespace bw::test {

class MenusTest : public ::testing::Test {
 protected:
  explicit MenusTest(bool loadTemplates = false) : engine_(config(loadTemplates)) {
    engine_.scenes().setActive(std::make_unique<Scene>("Test", 7));
  }
  static EngineConfig config(bool loadTemplates) {
    EngineConfig c;
    c.loadTemplates = loadTemplates;
    return c;
  }
  Scene& scene() { return engine_.scene(); }
  void frames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) engine_.frame(dt);
  }
  void build(const std::string& objectsJson) {
    buildScene(scene(), json::parse("{\"objects\": " + objectsJson + "}"), engine_.templates(), "test");
  }
  GameObject& at(const std::string& path) {
    GameObject* o = scene().find(path);
    EXPECT_NE(o, nullptr) << path;
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }
  bool active(const std::string& path) { return at(path).activeSelf(); }

  LogCapture log_;  // first, so that it hears the engine's start
  Engine engine_;
};

}  // namespace bw::test

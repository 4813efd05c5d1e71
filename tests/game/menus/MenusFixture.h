#pragma once
// The engine fixture on an empty scene, for the menu and HUD components:
// objects from a JSON list, looked up by path.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/EngineFixture.h"

namespace bw::test {

class MenusTest : public EngineTest {
 protected:
  explicit MenusTest(bool loadTemplates = false) : EngineTest(headlessConfig(loadTemplates), "Test", 7) {}

  // Builds a JSON list of objects into the active scene.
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
};

}  // namespace bw::test

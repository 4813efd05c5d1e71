#pragma once
// A headless engine with an empty scene and a log capture: what the core
// tests build on.
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/scene/SceneFile.h"

namespace bw::test {

// Records lifecycle calls of every Probe in one shared list.
inline std::vector<std::string>& events() {
  static std::vector<std::string> list;
  return list;
}

class Probe : public Component {
  BW_COMPONENT(Probe)
 public:
  std::string label;
  Ref<GameObject> target;
  Ref<Probe> buddy;
  int hits = 0;
  void awake() override { events().push_back("awake " + label); }
  void onEnable() override { events().push_back("enable " + label); }
  void start() override { events().push_back("start " + label); }
  void update() override { events().push_back("update " + label); }
  void fixedUpdate() override { events().push_back("fixed " + label); }
  void onDisable() override { events().push_back("disable " + label); }
  void onDestroy() override { events().push_back("destroy " + label); }
  void Hit() { ++hits; }
  void HitBy(int n) { hits += n; }
};

class CoreTest : public ::testing::Test {
 protected:
  CoreTest() : engine_(config()) {
    events().clear();
    engine_.scenes().setActive(std::make_unique<Scene>("Test", 5));
  }
  static EngineConfig config() {
    EngineConfig c;
    c.loadTemplates = false;
    return c;
  }
  Scene& scene() { return engine_.scene(); }
  void frames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) engine_.frame(dt);
  }
  // Builds the "objects" of a JSON scene text into the active scene.
  void build(const std::string& text) {
    buildScene(scene(), json::parse(text), engine_.templates(), "test");
  }
  size_t countEvents(const std::string& e) const {
    size_t n = 0;
    for (auto& s : events()) n += s == e;
    return n;
  }
  long indexOf(const std::string& e) const {
    for (size_t i = 0; i < events().size(); ++i)
      if (events()[i] == e) return static_cast<long>(i);
    return -1;
  }

  Engine engine_;
  LogCapture log_;
};

}  // namespace bw::test

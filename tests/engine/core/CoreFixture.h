#pragma once
// A headless engine with an empty scene and a log capture: what the core
// tests build on.
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineFixture.h"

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

class CoreTest : public EngineTest {
 protected:
  CoreTest() { events().clear(); }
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
};

}  // namespace bw::test

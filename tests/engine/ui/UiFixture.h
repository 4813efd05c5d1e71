#pragma once
// A headless engine with the UI system, a 1920x1080 screen and a scene built
// from a few lines of JSON; pointer and key input go through Input as the
// platform feeds it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/EngineFixture.h"
#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/scene/Event.h"
#include "engine/scene/SceneFile.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace bw::test {

// Counts the bound operations that UI events call.
class UiProbe : public Component {
  BW_COMPONENT(UiProbe)
 public:
  int hits = 0;
  std::vector<int> ints;
  std::vector<float> floats;
  std::vector<std::string> strings;
  void Hit() { ++hits; }
  void TakeInt(int v) { ints.push_back(v); }
  void TakeFloat(float v) { floats.push_back(v); }
  void TakeString(std::string v) { strings.push_back(std::move(v)); }
};

// A stick-like element: records every pointer event it gets.
class StickProbe : public Component,
                   public PointerDownHandler,
                   public BeginDragHandler,
                   public DragHandler,
                   public EndDragHandler,
                   public PointerUpHandler,
                   public PointerClickHandler {
  BW_COMPONENT(StickProbe)
 public:
  struct Seen {
    std::string what;
    int pointer;
    Vec2 position, delta, pressPosition;
  };
  std::vector<Seen> seen;
  void record(const char* what, const PointerEventData& d) {
    seen.push_back({what, d.pointerId, d.position, d.delta, d.pressPosition});
  }
  void onPointerDown(const PointerEventData& d) override { record("down", d); }
  void onBeginDrag(const PointerEventData& d) override { record("begin", d); }
  void onDrag(const PointerEventData& d) override { record("drag", d); }
  void onEndDrag(const PointerEventData& d) override { record("end", d); }
  void onPointerUp(const PointerEventData& d) override { record("up", d); }
  void onPointerClick(const PointerEventData& d) override { record("click", d); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& s : seen) out.push_back(s.what);
    return out;
  }
};

class UiTest : public EngineTest {
 protected:
  UiTest() : EngineTest(headlessConfig(), "UiTest", 100) {
    engine_.addSystem(&ui_);
    engine_.input().setScreenSize({1920, 1080});
  }
  ~UiTest() override { engine_.removeSystem(&ui_); }

  Input& input() { return engine_.input(); }
  // Builds a JSON list of objects into the scene.
  void buildObjects(const std::string& objectsJson) {
    ASSERT_TRUE(buildScene(scene(), json::parse("{\"objects\": " + objectsJson + "}"), engine_.templates(), "test"));
  }
  GameObject* find(const std::string& path) {
    GameObject* o = scene().find(path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  template <class T>
  T* component(const std::string& path) {
    GameObject* o = find(path);
    T* c = o ? o->getComponent<T>() : nullptr;
    EXPECT_NE(c, nullptr) << path;
    return c;
  }
  Vec2 pointOf(const std::string& path) {
    GameObject* o = find(path);
    auto p = o ? ui_.screenPointOf(*o) : std::nullopt;
    EXPECT_TRUE(p.has_value()) << path;
    return p.value_or(Vec2{-1, -1});
  }
  void frame(int n = 1) { frames(n); }
  void pointer(PointerPhase phase, Vec2 p, int id = 0) { input().pointerEvent({id, phase, p}); }
  // A down in one frame and an up in the next, where the script's `click` puts them.
  void tap(Vec2 p, int id = 0) {
    pointer(PointerPhase::Down, p, id);
    frame();
    pointer(PointerPhase::Up, p, id);
    frame();
  }

  UiSystem ui_;
};

// A screen-overlay canvas scaled to 1920x1080 around `children` (a JSON list).
inline std::string canvas(const std::string& children) {
  return R"([{"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}, {"type": "CanvasScaler"}],
             "children": )" +
         children + "}]";
}

}  // namespace bw::test

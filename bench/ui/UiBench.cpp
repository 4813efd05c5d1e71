// The UI's cost in one rendered frame (dispatch of the frame's input, then
// the overlay's draw list), beside 0, 1,000 and 5,000 objects that are not
// UI. The HUD is a canvas of 40 buttons, 10 of them with shortcuts, and a
// list of 12 labels. The cost should not depend on the objects beside it.
//
//   HudFrame/N       the HUD and N other objects
//   NoCanvasFrame/N  no UI at all, N other objects
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/render/DrawLists.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Shortcut.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace bw {

// What a map is full of: objects with a component of their own.
class Scenery : public Component {
  BW_COMPONENT(Scenery)
 public:
  int kind = 0;
};

BW_REFLECT(Scenery, Component, field("kind", &Scenery::kind))

}  // namespace bw

namespace {

bw::GameObject* element(bw::Scene& s, const std::string& name, bw::GameObject* parent, bw::Vec2 position,
                        bw::Vec2 size) {
  bw::GameObject* o = s.createObject(name, parent);
  auto* rt = o->addComponent<bw::RectTransform>();
  rt->sizeDelta = size;
  rt->setAnchoredPosition(position);
  return o;
}

void buildHud(bw::Scene& s) {
  bw::GameObject* canvas = s.createObject("Canvas");
  canvas->addComponent<bw::RectTransform>();
  canvas->addComponent<bw::Canvas>();
  canvas->addComponent<bw::CanvasScaler>();
  const char* keys[10] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
  for (int i = 0; i < 40; ++i) {
    bw::GameObject* b = element(s, "Button" + std::to_string(i), canvas,
                                {-800.0f + 120.0f * static_cast<float>(i % 14), -400.0f + 110.0f * static_cast<float>(i / 14)},
                                {100, 100});
    b->addComponent<bw::Image>();
    b->addComponent<bw::Button>();
    if (i < 10) b->addComponent<bw::Shortcut>()->binding = keys[i];
    bw::GameObject* label = element(s, "Label", b, {0, 0}, {100, 30});
    auto* t = label->addComponent<bw::Text>();
    t->text = "B" + std::to_string(i);
    t->fontSize = 20;
  }
  bw::GameObject* list = element(s, "List", canvas, {700, 200}, {300, 600});
  list->addComponent<bw::Image>();
  list->addComponent<bw::VerticalLayoutGroup>();
  for (int i = 0; i < 12; ++i) {
    bw::GameObject* row = element(s, "Row" + std::to_string(i), list, {0, 0}, {300, 40});
    auto* t = row->addComponent<bw::Text>();
    t->text = "Saved build " + std::to_string(i);
    t->fontSize = 24;
  }
}

void addScenery(bw::Scene& s, int count) {
  for (int i = 0; i < count; ++i) {
    // A few hierarchies, as a map has: every fourth object is a child.
    bw::GameObject* parent = (i % 4 != 0 && !s.roots().empty()) ? s.roots().back() : nullptr;
    bw::GameObject* o = s.createObject("Prop" + std::to_string(i), parent);
    o->addComponent<bw::Scenery>()->kind = i % 7;
  }
}

void uiFrame(benchmark::State& state, bool withHud) {
  bw::Log::setStderrEnabled(false);
  bw::EngineConfig config;
  config.loadTemplates = false;
  bw::Engine engine(config);
  engine.input().setScreenSize({1920, 1080});
  bw::UiSystem ui;
  engine.addSystem(&ui);
  engine.scenes().setActive(std::make_unique<bw::Scene>("Bench", 50));
  bw::Scene& s = engine.scene();
  if (withHud) buildHud(s);
  addScenery(s, static_cast<int>(state.range(0)));
  bw::UiDrawList list;
  for (int i = 0; i < 3; ++i) {  // warm up: glyphs in the atlas
    ui.dispatchUi(s);
    list.clear();
    ui.collectUi(s, list);
  }
  for (auto _ : state) {
    ui.dispatchUi(s);
    list.clear();
    ui.collectUi(s, list);
    benchmark::DoNotOptimize(list.vertices.data());
  }
  if (withHud && list.commands.empty()) state.SkipWithError("the HUD drew nothing");
  state.counters["vertices"] = static_cast<double>(list.vertices.size());
  engine.removeSystem(&ui);
}

void HudFrame(benchmark::State& state) { uiFrame(state, true); }
void NoCanvasFrame(benchmark::State& state) { uiFrame(state, false); }

}  // namespace

BENCHMARK(HudFrame)->Arg(0)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(NoCanvasFrame)->Arg(0)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

// Cost of destroying objects in one frame and of unloading a scene, for
// 1,000 to 8,000 objects. Each object carries a component that ticks, so the
// scene's update list holds them all. Destruction should grow linearly: the
// time for 8,000 at most four times the time for 2,000.
//
//   DestroyRoots/N     N roots destroyed in one frame (destroy, then the end of the frame)
//   DestroyChildren/N  N children of one parent destroyed in one frame
//   UnloadScene/N      a scene of N roots unloaded (the scene goes)
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace bw {

// A component that ticks and counts its lifecycle calls.
class TickingCrate : public Component {
  BW_COMPONENT(TickingCrate)
 public:
  int updates = 0;
  void update() override { ++updates; }
  void onDestroy() override { ++destroyed; }
  static inline long destroyed = 0;
};

BW_REFLECT(TickingCrate, Component, field("updates", &TickingCrate::updates))

}  // namespace bw

namespace {

using Clock = std::chrono::steady_clock;

std::unique_ptr<bw::Scene> sceneOfRoots(int count, std::vector<bw::GameObject*>& roots) {
  auto scene = std::make_unique<bw::Scene>("Bench", 50);
  roots.clear();
  for (int i = 0; i < count; ++i) {
    bw::GameObject* o = scene->createObject("Crate" + std::to_string(i));
    o->addComponent<bw::TickingCrate>();
    roots.push_back(o);
  }
  scene->runUpdate();  // started and ticking
  return scene;
}

void DestroyRoots(benchmark::State& state) {
  bw::Log::setStderrEnabled(false);
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::vector<bw::GameObject*> roots;
    auto scene = sceneOfRoots(count, roots);
    const long before = bw::TickingCrate::destroyed;
    auto t0 = Clock::now();
    for (bw::GameObject* o : roots) scene->destroy(o);
    scene->flushDestroyed();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    if (bw::TickingCrate::destroyed - before != count || !scene->roots().empty())
      state.SkipWithError("not every object was destroyed");
  }
}

void DestroyChildren(benchmark::State& state) {
  bw::Log::setStderrEnabled(false);
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    auto scene = std::make_unique<bw::Scene>("Bench", 50);
    bw::GameObject* parent = scene->createObject("Spawned");
    std::vector<bw::GameObject*> children;
    for (int i = 0; i < count; ++i) {
      bw::GameObject* o = scene->createObject("Crate" + std::to_string(i), parent);
      o->addComponent<bw::TickingCrate>();
      children.push_back(o);
    }
    scene->runUpdate();
    auto t0 = Clock::now();
    for (bw::GameObject* o : children) scene->destroy(o);
    scene->flushDestroyed();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    if (parent->transform().childCount() != 0) state.SkipWithError("not every child was destroyed");
  }
}

void UnloadScene(benchmark::State& state) {
  bw::Log::setStderrEnabled(false);
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::vector<bw::GameObject*> roots;
    auto scene = sceneOfRoots(count, roots);
    const long before = bw::TickingCrate::destroyed;
    auto t0 = Clock::now();
    scene.reset();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    if (bw::TickingCrate::destroyed - before != count) state.SkipWithError("not every object was destroyed");
  }
}

}  // namespace

BENCHMARK(DestroyRoots)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DestroyChildren)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(UnloadScene)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

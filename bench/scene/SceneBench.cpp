// Cost of destroying objects in one frame and of unloading a scene, for
// 1,000 to 8,000 objects. Each object carries a component that ticks, so the
// scene's update list holds them all. Destruction should grow linearly: the
// time for 8,000 at most four times the time for 2,000.
//
//   DestroyRoots/N     N roots destroyed in one frame (destroy, then the end of the frame)
//   DestroyChildren/N  N children of one parent destroyed in one frame
//   UnloadScene/N      a scene of N roots unloaded (the scene goes)
//
// And the same with physics: boxes with a rigid body and a collider, stacked
// ten high on a ground slab as a saved build lies, settled (every box in its
// pairs with those it touches), from 2,500 to 10,000 boxes, with the physics
// fast paths on and off. Each case prints its milliseconds, and the log-log
// slope of each series from 2,500 to 10,000 is printed at the end (1 is
// linear).
//
//   LeaveMap/N/fast    the map of N boxes is left: the scene goes, with its
//                      physics world (reference: the same N objects without
//                      physics components)
//   MassDelete/N/fast  N boxes deleted in one frame beside N that stay: the
//                      frame that deletes and the next one (which steps the
//                      world without them), against a plain frame before
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchCommon.h"
#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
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

// ---- with physics ------------------------------------------------------------

constexpr float kStep = 0.02f;

// A headless engine stepping physics, its scene a map.
struct Map {
  std::unique_ptr<bw::Engine> engine;
  bw::PhysicsSystem physics;
  Map() {
    bw::EngineConfig c;
    c.loadTemplates = false;
    engine = std::make_unique<bw::Engine>(c);
    engine->scenes().setActive(std::make_unique<bw::Scene>("Sandbox", 2));
    engine->addSystem(&physics);
    bw::GameObject* g = scene().createObject("Ground");
    g->transform().setPosition({0, -0.5f, 0});
    g->addComponent<bw::BoxCollider>(bw::Vec3{800, 1, 800});
  }
  ~Map() {
    engine->scenes().setActive(nullptr);
    engine->removeSystem(&physics);
  }
  bw::Scene& scene() { return engine->scene(); }
  bw::PhysicsWorld& world() { return bw::PhysicsWorld::of(scene()); }
  // Box `i` of a block of stacks ten high, 1.1 m apart, its corner at `x0`.
  bw::GameObject* box(int i, float x0) {
    bw::GameObject* o = scene().createObject("Block_1x1");
    o->transform().setPositionAndRotation(
        {x0 + float(i % 100) * 1.1f, 0.5f + float(i / 100 % 10) * 1.01f, float(i / 1000) * 1.1f},
        bw::Quat::euler(0, float(i % 360), 0));
    o->addComponent<bw::BoxCollider>();
    o->addComponent<bw::Rigidbody>();
    return o;
  }
  // Steps until every box sleeps (at most 10 s of play).
  void settle() {
    for (int s = 0; s < 500; ++s) {
      engine->frame(kStep);
      if (s > 50 && world().stats().awakeBodies == 0) break;
    }
  }
  int pairs() { return world().impl().broadphase.getOverlappingPairCache()->getNumOverlappingPairs(); }
  double frameMs() {
    auto t0 = Clock::now();
    engine->frame(kStep);
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  }
};

void LeaveMap(benchmark::State& state) {
  bw::Log::setStderrEnabled(false);
  const int count = static_cast<int>(state.range(0));
  const bool fast = state.range(1) != 0;
  bench::FastPaths paths(fast);
  for (auto _ : state) {
    double leave = 0, objectsAlone = 0;
    int pairs = 0;
    {
      Map map;
      for (int i = 0; i < count; ++i) map.box(i, 0);
      map.settle();
      pairs = map.pairs();
      auto t0 = Clock::now();
      map.engine->scenes().setActive(std::make_unique<bw::Scene>("Menu", 1));
      leave = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
    {
      // The same objects with no physics: what the scene's own teardown costs.
      Map map;
      for (int i = 0; i < count; ++i) map.scene().createObject("Block_1x1");
      auto t0 = Clock::now();
      map.engine->scenes().setActive(std::make_unique<bw::Scene>("Menu", 1));
      objectsAlone = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
    state.SetIterationTime(leave / 1000);
    state.counters["pairs"] = pairs;
    std::printf("leave map %5d boxes, fast paths %-3s: %8.2f ms (%d pairs; the objects alone %.2f ms)\n", count,
                fast ? "on" : "off", leave, pairs, objectsAlone);
    bench::series()[std::string("leave map, fast paths ") + (fast ? "on" : "off")][count] = leave;
  }
}

void MassDelete(benchmark::State& state) {
  bw::Log::setStderrEnabled(false);
  const int count = static_cast<int>(state.range(0));
  const bool fast = state.range(1) != 0;
  bench::FastPaths paths(fast);
  for (auto _ : state) {
    Map map;
    std::vector<bw::GameObject*> doomed;
    for (int i = 0; i < count; ++i) doomed.push_back(map.box(i, 0));
    for (int i = 0; i < count; ++i) map.box(i, 120);  // a block that stays, apart from the other
    map.settle();
    const int pairs = map.pairs();
    const double plain = map.frameMs();
    auto t0 = Clock::now();
    for (bw::GameObject* o : doomed) map.scene().destroy(o);
    map.engine->frame(kStep);
    auto t1 = Clock::now();
    map.engine->frame(kStep);
    auto t2 = Clock::now();
    const double deleting = std::chrono::duration<double, std::milli>(t1 - t0).count();
    const double next = std::chrono::duration<double, std::milli>(t2 - t1).count();
    if (map.world().stats().bodies != count) state.SkipWithError("the wrong boxes are left");
    state.SetIterationTime((deleting + next) / 1000);
    std::printf(
        "mass delete %5d of %5d boxes, fast paths %-3s: deleting frame %8.2f ms, next %8.2f ms, plain frame before "
        "%6.2f ms (%d pairs)\n",
        count, 2 * count, fast ? "on" : "off", deleting, next, plain, pairs);
    bench::series()[std::string("mass delete (both frames), fast paths ") + (fast ? "on" : "off")][count] = deleting + next;
  }
}

}  // namespace

BENCHMARK(DestroyRoots)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DestroyChildren)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(UnloadScene)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LeaveMap)
    ->ArgsProduct({{2500, 5000, 10000}, {1, 0}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(MassDelete)
    ->ArgsProduct({{2500, 5000, 10000}, {1, 0}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  bench::printGrowth(" (target <= 1.1)");
  benchmark::Shutdown();
  return 0;
}

// Saves whose bodies all lie at one spot, loaded and stepped: what a file
// made by hand, by a bug or by a player who froze a thousand blocks inside
// each other costs to open. Each case loads the save into a fresh map and
// runs 10 frames of one physics step each, with the physics fast paths on
// and off; the same counts spread on a grid are the reference.
//
//   KinematicPile/N/fast  N frozen (kinematic) blocks at one spot
//   WeldPile/N/fast       one weld group of N members at one local spot,
//                         resting on the ground
//
// Each prints the load, the ten frames and their sum, the broadphase pairs
// after the frames, and the log-log slope of the sums over the counts.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "BenchCommon.h"
#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Scene.h"
#include "persistence/SaveAndLoad.h"

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::millis;
constexpr float kStep = 0.02f;

struct Map {
  fs::path dir;
  std::unique_ptr<bw::Engine> engine;
  bw::PhysicsSystem physics;
  bw::SaveAndLoad* saves = nullptr;
  Map() {
    dir = fs::temp_directory_path() / ("brasswick-bench-overlap-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    engine = std::make_unique<bw::Engine>(bw::EngineConfig{});
    engine->addSystem(&physics);
    engine->scenes().setActive(std::make_unique<bw::Scene>("Sandbox", 2));
    bw::PhysicsWorld::of(engine->scene());
    bw::GameObject* g = engine->scene().createObject("Ground");
    g->transform().setPosition({0, -0.5f, 0});
    g->addComponent<bw::BoxCollider>(bw::Vec3{400, 1, 400});
    saves = engine->scene().createObject("SaveAndLoad")->addComponent<bw::SaveAndLoad>();
    saves->thumbnail = false;
    engine->frame(kStep);
  }
  ~Map() {
    engine->scenes().setActive(nullptr);
    engine->removeSystem(&physics);
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
  }
  int pairs() {
    return bw::PhysicsWorld::of(engine->scene()).impl().broadphase.getOverlappingPairCache()->getNumOverlappingPairs();
  }
};

void pose(pugi::xml_node n, float x, float y, float z) {
  n.append_attribute("Px").set_value(x);
  n.append_attribute("Py").set_value(y);
  n.append_attribute("Pz").set_value(z);
  n.append_attribute("Rx").set_value(0);
  n.append_attribute("Ry").set_value(0);
  n.append_attribute("Rz").set_value(0);
}

void body(pugi::xml_node n, bool kinematic) {
  n.append_attribute("Vx").set_value(0);
  n.append_attribute("Vy").set_value(0);
  n.append_attribute("Vz").set_value(0);
  n.append_attribute("Mass").set_value(1);
  n.append_attribute("Gravity").set_value("True");
  n.append_attribute("Kinematic").set_value(kinematic ? "True" : "False");
}

// N kinematic blocks, all at one spot or on a grid 1.1 m apart.
void kinematicPile(pugi::xml_document& doc, int n, bool oneSpot) {
  pugi::xml_node top = doc.append_child("Sandbox");
  for (int i = 0; i < n; ++i) {
    pugi::xml_node b = top.append_child("Block_1x1");
    if (oneSpot)
      pose(b, 0, 0.5f, 0);
    else
      pose(b, float(i % 100) * 1.1f, 0.5f + float(i / 10000) * 1.1f, float(i / 100 % 100) * 1.1f);
    body(b, true);
  }
}

// One dynamic group of N members, all at one local spot or on a grid.
void weldPile(pugi::xml_document& doc, int n, bool oneSpot) {
  pugi::xml_node top = doc.append_child("Sandbox");
  pugi::xml_node g = top.append_child("Block_1x1");
  pose(g, 0, 0.5f, 0);
  body(g, false);
  for (int i = 0; i < n; ++i) {
    pugi::xml_node m = g.append_child("Block_1x1");
    if (oneSpot)
      pose(m, 0, 0, 0);
    else
      pose(m, float(i % 100) * 1.1f, float(i / 10000) * 1.1f, float(i / 100 % 100) * 1.1f);
  }
}

void run(benchmark::State& state, const char* what, void (*make)(pugi::xml_document&, int, bool)) {
  bw::Log::setStderrEnabled(false);
  const int count = static_cast<int>(state.range(0));
  const bool fast = state.range(1) != 0;
  bench::FastPaths paths(fast);
  for (auto _ : state) {
    double total[2] = {0, 0};
    for (bool oneSpot : {true, false}) {
      pugi::xml_document doc;
      make(doc, count, oneSpot);
      Map map;
      auto t0 = Clock::now();
      map.saves->LoadDocument(doc, "bench");
      auto t1 = Clock::now();
      for (int f = 0; f < 10; ++f) map.engine->frame(kStep);
      auto t2 = Clock::now();
      const double load = millis(t1 - t0), frames = millis(t2 - t1);
      total[oneSpot] = load + frames;
      std::printf("%s %6d %-9s fast paths %-3s: load %9.1f ms, 10 frames %9.1f ms, sum %9.1f ms, %d pairs\n", what,
                  count, oneSpot ? "one spot" : "grid", fast ? "on" : "off", load, frames, load + frames, map.pairs());
    }
    state.SetIterationTime(total[1] / 1000);
    bench::series()[std::string(what) + " at one spot, fast paths " + (fast ? "on" : "off")][count] = total[1];
  }
}

void KinematicPile(benchmark::State& state) { run(state, "kinematic blocks", kinematicPile); }
void WeldPile(benchmark::State& state) { run(state, "weld members    ", weldPile); }

}  // namespace

BENCHMARK(KinematicPile)
    ->ArgsProduct({{2000, 4000, 8000}, {1, 0}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(WeldPile)
    ->ArgsProduct({{4000, 16000, 64000}, {1, 0}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  bw::Log::setStderrEnabled(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  bench::printGrowth();
  benchmark::Shutdown();
  return 0;
}

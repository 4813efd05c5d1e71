// Navigation: the mesh cut from a map's static colliders, and a crowd of
// agents stepped through our components against a bare Detour crowd with
// the same agents, in the same run.
//
//   mesh/Town    collecting Town's static colliders and cutting its mesh
//                (the whole build a map pays when it opens), median of 5;
//                with the default 0.3 m cells and with 0.4 m ones
//   mesh/Arena   the same for Arena, with its NavMeshSurface's settings
//   crowd/50     50 agents crossing Arena west to east around its barrier,
//                pillars and ramps, 20 s of 0.02 s steps: the cost of one step
//                of NavWorld (crowd update, poses written to the agents'
//                objects, plans read back) against dtCrowd::update on the same
//                mesh with the same agents and targets reading its positions
//                out. Blocks of 25 steps alternate the two; the median of the
//                block ratios (ours / bare) is printed.
#include <benchmark/benchmark.h>

#include "BenchCommon.h"

#include <DetourCrowd.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/nav/NavWorld.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/scene/Transform.h"

namespace {

using bench::Clock;
using bench::millis;
using bench::median;
constexpr float kStep = 0.02f;

// Processor time, milliseconds: what a build costs whatever else the machine
// runs. The whole process's counts every thread (the mesh's tiles are cut by
// worker threads while this one waits for them); this thread's alone is what
// the waiting thread itself does.
double clockMillis(clockid_t clock) {
  timespec t;
  clock_gettime(clock, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
double cpuMillis() { return clockMillis(CLOCK_PROCESS_CPUTIME_ID); }
double threadCpuMillis() { return clockMillis(CLOCK_THREAD_CPUTIME_ID); }

struct Game {
  std::unique_ptr<bw::Engine> engine;
  bw::PhysicsSystem physics;
  explicit Game(const char* map) {
    engine = std::make_unique<bw::Engine>(bw::EngineConfig{});
    engine->addSystem(&physics);
    engine->scenes().loadNow(map);
  }
  ~Game() {
    engine->scenes().setActive(nullptr);
    engine->removeSystem(&physics);
  }
  bw::Scene& scene() { return engine->scene(); }
};

void MeshBuild(benchmark::State& state, const char* map, float cellSize) {
  Game game(map);
  bw::NavMeshBuildDesc desc;
  if (auto* surface = game.scene().findObjectOfType<bw::NavMeshSurface>()) desc = surface->desc();
  if (cellSize > 0) desc.cellSize = cellSize;
  std::vector<double> collect, cut, cpu, ownCpu;
  int polys = 0, triangles = 0;
  for (auto _ : state) {
    for (int i = 0; i < 5; ++i) {
      double c0 = cpuMillis();
      double own0 = threadCpuMillis();
      auto t0 = Clock::now();
      bw::NavGeometry geometry = bw::NavWorld::staticGeometry(game.scene());
      auto t1 = Clock::now();
      bw::NavMesh mesh;
      mesh.build(geometry, desc);
      auto t2 = Clock::now();
      cpu.push_back(cpuMillis() - c0);
      ownCpu.push_back(threadCpuMillis() - own0);
      collect.push_back(millis(t1 - t0));
      cut.push_back(millis(t2 - t1));
      polys = mesh.polyCount();
      triangles = static_cast<int>(geometry.triangles.size() / 3);
    }
  }
  double total = median(collect) + median(cut);
  state.counters["collect_ms"] = median(collect);
  state.counters["cut_ms"] = median(cut);
  state.counters["total_ms"] = total;
  state.counters["cpu_ms"] = median(cpu);
  state.counters["main_thread_cpu_ms"] = median(ownCpu);
  state.counters["polygons"] = polys;
  std::printf("mesh/%s: %d triangles -> %d polygons; collect %.2f ms + cut %.2f ms = %.2f ms wall, %.2f ms processor "
              "over all threads (%.2f ms of it on the calling thread) (cell %.2f m)\n",
              map, triangles, polys, median(collect), median(cut), total, median(cpu), median(ownCpu),
              desc.cellSize);
}
BENCHMARK_CAPTURE(MeshBuild, Town, "Town", 0.0f)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MeshBuild, TownCoarse, "Town", 0.4f)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MeshBuild, Arena, "Arena", 0.0f)->Iterations(1)->Unit(benchmark::kMillisecond);

void Crowd(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Game game("Arena");
  bw::Scene& scene = game.scene();
  // The map's own hunters stay out: the crowd is the benchmark's alone.
  scene.find("Enemies")->setActive(false);
  game.engine->frame(kStep);  // the mesh is cut on the first frame
  bw::NavWorld& nav = bw::NavWorld::of(scene);

  // West to east in a column, 0.7 m apart, each to the mirrored point.
  std::vector<bw::NavMeshAgent*> agents;
  std::vector<bw::Vec3> starts, goals;
  for (int i = 0; i < count; ++i) {
    float z = -17.0f + 34.0f * (i + 0.5f) / count;
    float x = -18.0f + (i % 2) * 0.8f;
    starts.push_back({x, 0, z});
    goals.push_back({-x, 0, -z});
    bw::GameObject* o = scene.createObject("Walker" + std::to_string(i));
    o->transform().setPosition(starts.back());
    auto* a = o->addComponent<bw::NavMeshAgent>();
    a->speed = 3.5f;
    a->radius = 0.4f;
    a->height = 1.8f;
    agents.push_back(a);
  }
  game.engine->frame(kStep);  // they start and join the crowd
  for (int i = 0; i < count; ++i) agents[i]->setDestination(goals[i]);

  // The bare crowd: the same mesh, set-up, agents and targets.
  const bw::NavMesh& mesh = nav.mesh();
  dtCrowd* bare = dtAllocCrowd();
  bare->init(bw::NavWorld::kMaxAgents, bw::NavWorld::kMaxAgentRadius, mesh.detourMesh());
  bw::NavWorld::setUpCrowd(*bare);
  std::vector<int> ids;
  std::vector<float> positions(count * 3);
  for (int i = 0; i < count; ++i) {
    dtCrowdAgentParams p;
    bw::NavWorld::crowdParams(*agents[i], p);
    bw::Vec3 on;
    mesh.nearestPoly(agents[i]->transform().position(), {1, 2, 1}, &on);
    float pos[3] = {on.x, on.y, on.z};
    ids.push_back(bare->addAgent(pos, &p));
    bw::Vec3 goal;
    dtPolyRef ref = static_cast<dtPolyRef>(mesh.nearestPoly(goals[i], {1, 2, 1}, &goal));
    float target[3] = {goal.x, goal.y, goal.z};
    bare->requestMoveTarget(ids.back(), ref, target);
  }

  constexpr int kBlock = 25, kBlocks = 40;  // 1,000 steps: 20 s
  std::vector<double> ours, theirs, ratios, cpuRatios;
  for (auto _ : state) {
    for (int b = 0; b < kBlocks; ++b) {
      double c0 = cpuMillis();
      auto t0 = Clock::now();
      for (int s = 0; s < kBlock; ++s) nav.step(kStep);
      auto t1 = Clock::now();
      double c1 = cpuMillis();
      for (int s = 0; s < kBlock; ++s) {
        bare->update(kStep, nullptr);
        for (int i = 0; i < count; ++i) {
          const dtCrowdAgent* a = bare->getAgent(ids[i]);
          std::copy(a->npos, a->npos + 3, &positions[i * 3]);
        }
      }
      auto t2 = Clock::now();
      double c2 = cpuMillis();
      cpuRatios.push_back((c1 - c0) / (c2 - c1));
      ours.push_back(millis(t1 - t0) / kBlock);
      theirs.push_back(millis(t2 - t1) / kBlock);
      ratios.push_back(ours.back() / theirs.back());
    }
  }
  int arrived = 0, bareArrived = 0;
  for (int i = 0; i < count; ++i) {
    arrived += (agents[i]->transform().position() - goals[i]).length() < 1.5f;
    bw::Vec3 p{positions[i * 3], positions[i * 3 + 1], positions[i * 3 + 2]};
    bareArrived += (p - goals[i]).length() < 1.5f;
  }
  state.counters["ours_ms"] = median(ours);
  state.counters["bare_ms"] = median(theirs);
  state.counters["ratio"] = median(ratios);
  state.counters["cpu_ratio"] = median(cpuRatios);
  std::printf("crowd/%d: a step %.4f ms ours, %.4f ms bare Detour; ratio %.3f wall, %.3f processor over all threads (goal <= 1.2); "
              "arrived within 1.5 m after 20 s: %d ours, %d bare\n",
              count, median(ours), median(theirs), median(ratios), median(cpuRatios), arrived, bareArrived);
  dtFreeCrowd(bare);
}
BENCHMARK(Crowd)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::runQuietly(argc, argv); }

// Frame cost of scenes of 100, 1,000 and 5,000 boxes against an empty scene
// (camera and sun only), rendered offscreen at 1280 x 720, quality "High".
// "build_ms" is the renderer's own CPU work (walking the scene, culling,
// batching); "cpu_ms" is the whole render call, building and submitting;
// "gpu_wait_ms" is the wait in glFinish after it. On Mesa's llvmpipe the
// "GPU" is the CPU: vertex work runs inside the GL calls, so it shows in
// cpu_ms, and only the last rasterising shows as the wait.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"

namespace {

using Clock = std::chrono::steady_clock;

struct World {
  std::unique_ptr<bw::Engine> engine;
  std::unique_ptr<bw::Platform> platform;
};

World makeWorld(int boxes, bool gles) {
  World w;
  bw::EngineConfig c;
  c.loadTemplates = false;
  c.gles = gles;
  w.engine = std::make_unique<bw::Engine>(c);
  w.engine->setQualityLevel(3);
  bw::PlatformOptions o;
  o.headless = true;
  o.render = true;
  o.gles = gles;
  o.width = 1280;
  o.height = 720;
  w.platform = bw::Platform::create(o, *w.engine);
  w.engine->scenes().setActive(std::make_unique<bw::Scene>("Bench", 50));
  bw::Scene& s = w.engine->scene();
  bw::GameObject* cam = s.createObject("Camera");
  cam->transform().setPosition({0, 25, -45});
  cam->transform().setEulerAngles({30, 0, 0});
  cam->addComponent<bw::Camera>();
  bw::GameObject* sun = s.createObject("Sun");
  sun->transform().setEulerAngles({50, 40, 0});
  sun->addComponent<bw::Light>();
  const bw::Color colors[4] = {{0.8f, 0.3f, 0.2f}, {0.2f, 0.5f, 0.8f}, {0.9f, 0.8f, 0.3f}, {0.4f, 0.7f, 0.3f}};
  const char* meshes[4] = {"cube", "cube", "sphere", "cylinder"};
  for (int i = 0; i < boxes; ++i) {
    bw::GameObject* b = s.createObject("Box" + std::to_string(i));
    int row = i / 71, col = i % 71;
    b->transform().setPosition({(col - 35) * 0.8f, 0.5f + (row % 3) * 1.1f, (row / 3) * 0.8f});
    b->transform().setEulerAngles({0, static_cast<float>(i * 17 % 360), 0});
    auto* r = b->addComponent<bw::MeshRenderer>();
    r->mesh = meshes[i % 4];
    r->color = colors[(i / 4) % 4];
  }
  return w;
}

void frameCost(benchmark::State& state, bool gles) {
  bw::Log::setStderrEnabled(false);
  World w = makeWorld(static_cast<int>(state.range(0)), gles);
  if (!w.platform || !w.platform->renderer()) {
    state.SkipWithError("no offscreen GL context");
    return;
  }
  bw::Renderer& r = *w.platform->renderer();
  for (int i = 0; i < 3; ++i) w.engine->frame(1.0f / 60.0f);  // warm up: targets, uploads
  r.finish();
  double cpu = 0, gpu = 0, build = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    w.engine->frame(1.0f / 60.0f);
    auto t1 = Clock::now();
    r.finish();
    auto t2 = Clock::now();
    double frameCpu = std::chrono::duration<double>(t1 - t0).count();
    double wait = std::chrono::duration<double>(t2 - t1).count();
    cpu += r.stats().cpuMs;
    build += r.stats().buildMs;
    gpu += wait * 1000.0;
    state.SetIterationTime(frameCpu + wait);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["build_ms"] = build / n;
  state.counters["cpu_ms"] = cpu / n;
  state.counters["gpu_wait_ms"] = gpu / n;
  state.counters["opaque_calls"] = r.stats().opaque.drawCalls;
  state.counters["shadow_calls"] = r.stats().shadow.drawCalls;
  state.counters["drawn"] = r.stats().opaque.instances;
  bw::Log::setStderrEnabled(true);
}

void BM_FrameGL33(benchmark::State& state) { frameCost(state, false); }
void BM_FrameGLES3(benchmark::State& state) { frameCost(state, true); }

}  // namespace

BENCHMARK(BM_FrameGL33)->Arg(0)->Arg(100)->Arg(1000)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameGLES3)->Arg(0)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

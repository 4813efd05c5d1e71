// The soak round of tests/e2e/soak/cycle.txt (spawning, carrying, welding,
// attachments, undo, deleting, dynamite, the menus, saving and loading, a
// fresh Sandbox again) played over and over in one headless engine, as the
// program runs it, for a million frames (BRASSWICK_SOAK_FRAMES sets another
// count). Every 100,000 frames it prints the resident memory; at the end the
// least-squares slope of those figures, in MB per 100,000 frames: memory that
// grows with play shows as a slope well above 0.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/AutomationScript.h"
#include "engine/app/Engine.h"
#include "engine/audio/AudioSystem.h"
#include "engine/fx/FxSystem.h"
#include "engine/log/Log.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/platform/Platform.h"
#include "engine/ui/UiSystem.h"

namespace {

constexpr long kSampleEvery = 100000;  // frames

double residentMb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Least-squares slope of y over x.
double slope(const std::vector<double>& x, const std::vector<double>& y) {
  const double n = static_cast<double>(x.size());
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    sx += x[i];
    sy += y[i];
    sxx += x[i] * x[i];
    sxy += x[i] * y[i];
  }
  const double d = n * sxx - sx * sx;
  return d != 0 ? (n * sxy - sx * sy) / d : 0;
}

std::string roundScript() {
  const auto path = std::filesystem::path(__FILE__).parent_path() / "../../tests/e2e/soak/cycle.txt";
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

long framesToRun() {
  const char* env = std::getenv("BRASSWICK_SOAK_FRAMES");
  long n = env ? std::strtol(env, nullptr, 10) : 0;
  return n > 0 ? n : 1000000;
}

void SoakResidentMemory(benchmark::State& state) {
  const std::string round = roundScript();
  if (round.empty()) {
    state.SkipWithError("tests/e2e/soak/cycle.txt not found beside the sources");
    return;
  }
  // Saves and preferences land in a folder of the run's own.
  const auto home = std::filesystem::temp_directory_path() / ("brasswick-soak-" + std::to_string(::getpid()));
  std::filesystem::create_directories(home);
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(home);
  bw::Log::setStderrEnabled(false);
  const long frames = framesToRun();
  for (auto _ : state) {
    bw::EngineConfig config;
    config.prefsPath = (home / "prefs.json").string();
    bw::Engine engine(config);
    bw::AutomationScript script(engine);
    bw::UiSystem ui;
    bw::PhysicsSystem physics;
    bw::FxSystem fx;
    bw::AudioSystem audio(bw::AudioOutput::Silent);
    for (bw::EngineSystem* s : std::initializer_list<bw::EngineSystem*>{&script, &ui, &physics, &fx, &audio})
      engine.addSystem(s);
    bw::PlatformOptions platformOptions;
    platformOptions.headless = true;
    platformOptions.render = false;
    auto platform = bw::Platform::create(platformOptions, engine);
    if (!platform || !engine.scenes().loadNow("Sandbox")) {
      state.SkipWithError("the headless engine or Sandbox did not start");
      break;
    }
    std::vector<double> at, mb;
    for (long frame = 1; frame <= frames && !engine.quitRequested(); ++frame) {
      if (script.finished()) script.loadText(round, "cycle.txt");
      engine.frame(1.0f / 60.0f);
      if (frame % kSampleEvery == 0) {
        at.push_back(static_cast<double>(frame) / kSampleEvery);
        mb.push_back(residentMb());
        std::printf("soak: %8ld frames, resident %.1f MB\n", frame, mb.back());
        std::fflush(stdout);
      }
    }
    if (engine.quitRequested()) state.SkipWithError("the round's script failed (exit status 2)");
    const double perStep = at.size() >= 2 ? slope(at, mb) : 0;
    std::printf("soak: slope %.3f MB per 100,000 frames over %zu samples (goal < 1)\n", perStep, at.size());
    state.counters["resident_mb"] = mb.empty() ? residentMb() : mb.back();
    state.counters["mb_per_100k_frames"] = perStep;
    engine.scenes().setActive(nullptr);
    for (bw::EngineSystem* s : std::initializer_list<bw::EngineSystem*>{&script, &ui, &physics, &fx, &audio})
      engine.removeSystem(s);
  }
  std::filesystem::current_path(previous);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
}
BENCHMARK(SoakResidentMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();

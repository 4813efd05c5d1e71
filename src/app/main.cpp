// The desktop program: options, the engine, its systems and the frame loop.
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/app/AutomationScript.h"
#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/audio/AudioSystem.h"
#include "engine/fx/FxSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/platform/Gamepads.h"
#include "engine/platform/Platform.h"
#include "engine/time/FrameStats.h"
#include "engine/ui/UiSystem.h"

namespace {

// Reads the command line into plain settings, builds the engine from them and drives it one frame
// at a time until a quit request or the frame limit. Systems register with the engine before the
// platform is created, and the first scene loads only once both exist. The frame loop then passes
// each frame a fixed or measured time step. The process status is 2 for bad options or a missing
// input, 1 when the platform or final screenshot fails, otherwise the engine's own exit code.
struct Options {
  std::string scene;
  bool headless = false;
  // Negative means no limit; the parser refuses negative input, so only this default can say so.
  long frames = -1;
  // Seconds per frame, used only in headless runs; with a window the loop measures real time
  // instead.
  float dt = 1.0f / 60.0f;
  std::string script;
  std::string log;
  std::string prefs;
  bool gles = false;
  bool mobile = false;
  std::string screenshot;
  std::string assets;
  std::string frameStats;
};

void usage() {
  std::fprintf(stderr,
               "usage: brasswick [--scene NAME] [--headless] [--frames N] [--dt SECONDS] [--script FILE]\n"
               "                 [--log FILE] [--prefs FILE] [--gles] [--mobile] [--screenshot FILE]\n"
               "                 [--assets DIR] [--frame-stats FILE]\n");
}

// False on a bad command line (reported).
bool parseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument as the option's value and advances i past it, so the loop doesn't
    // read it again as an option.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "brasswick: %s needs a value\n", a.c_str());
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") o.headless = true;
    else if (a == "--gles") o.gles = true;
    else if (a == "--mobile") o.mobile = true;
    else if (a == "--scene") { if (!value(o.scene)) return false; }
    else if (a == "--script") { if (!value(o.script)) return false; }
    else if (a == "--log") { if (!value(o.log)) return false; }
    else if (a == "--prefs") { if (!value(o.prefs)) return false; }
    else if (a == "--screenshot") { if (!value(o.screenshot)) return false; }
    else if (a == "--assets") { if (!value(o.assets)) return false; }
    else if (a == "--frame-stats") { if (!value(o.frameStats)) return false; }
    else if (a == "--frames" || a == "--dt") {
      if (!value(v)) return false;
      char* end = nullptr;
      if (a == "--frames") {
        o.frames = std::strtol(v.c_str(), &end, 10);
        // strtol stops at the first character it can't use, so "60x" leaves end on the x and is
        // refused. 0 is accepted and runs no frames.
        if (*end || o.frames < 0) {
          std::fprintf(stderr, "brasswick: --frames needs a whole number of frames\n");
          return false;
        }
      } else {
        o.dt = std::strtof(v.c_str(), &end);
        // Written as !(dt > 0) so that NaN, which fails every comparison, is refused too. Exactly
        // 1 passes, 0 does not.
        if (*end || !(o.dt > 0.0f) || o.dt > 1.0f) {
          std::fprintf(stderr, "brasswick: --dt needs seconds between 0 and 1\n");
          return false;
        }
      }
    } else if (a == "--help" || a == "-h") {
      usage();
      std::exit(0);
    } else {
      std::fprintf(stderr, "brasswick: unknown option %s\n", a.c_str());
      usage();
      return false;
    }
  }
  return true;
}

// The engine's systems, added in frame order. On the way out the scene goes
// first, while every system can still hear that it unloads.
struct EngineSystems {
  // The members are built before this body runs, so the engine receives pointers to finished
  // systems. They must stay registered no longer than this object lives.
  EngineSystems(bw::Engine& e, const bw::EngineConfig& config)
      : engine(e), script(e), gamepads(e, config.headless), audio(config.headless ? bw::AudioOutput::Silent : bw::AudioOutput::DefaultDevice) {
    for (bw::EngineSystem* s : all()) engine.addSystem(s);
  }
  ~EngineSystems() {
    engine.scenes().setActive(nullptr);
    for (bw::EngineSystem* s : all()) engine.removeSystem(s);
  }
  // The one list behind both adding and removing. A new system must be entered here, at its place
  // in the frame order, and the array size raised.
  std::array<bw::EngineSystem*, 6> all() { return {&script, &gamepads, &ui, &physics, &fx, &audio}; }

  bw::Engine& engine;
  bw::AutomationScript script;  // runs nothing until it has lines
  bw::Gamepads gamepads;        // after the script, whose virtual pad it reads
  bw::UiSystem ui;
  bw::PhysicsSystem physics;
  bw::FxSystem fx;
  bw::AudioSystem audio;
};

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!parseOptions(argc, argv, opt)) return 2;
  if (!opt.log.empty() && !bw::Log::openFile(opt.log)) {
    std::fprintf(stderr, "brasswick: cannot open log file %s\n", opt.log.c_str());
    return 2;
  }

  // Declared before the engine so that it outlives it; its summary is written
  // however the run ends: --frames, the script's quit, the window closed.
  bw::FrameStats frameStats;
  if (!opt.frameStats.empty() && !frameStats.open(opt.frameStats)) return 2;

  bw::EngineConfig config;
  if (!opt.assets.empty()) config.assetDir = opt.assets;
  config.prefsPath = opt.prefs.empty() ? bw::Prefs::defaultPath() : opt.prefs;
  config.headless = opt.headless;
  config.gles = opt.gles;
  config.mobile = opt.mobile;
  config.measureQuality = !opt.headless;
  bw::Engine engine(config);

  // Systems in frame order: the script feeds devices first, then the UI
  // dispatches, physics steps, particles and audio follow; the platform
  // (added last, below) draws.
  EngineSystems systems(engine, config);
  bw::AutomationScript& script = systems.script;
  // Loaded before the platform options are filled in, because wantsScreenshots() below helps
  // decide whether a headless run renders.
  if (!opt.script.empty() && !script.loadFile(opt.script)) return 2;

  // Headless runs draw only when a picture is asked for.
  bw::PlatformOptions platformOptions;
  platformOptions.headless = opt.headless;
  platformOptions.gles = opt.gles;
  platformOptions.render = !opt.headless || !opt.screenshot.empty() || script.wantsScreenshots();
  std::unique_ptr<bw::Platform> platform = bw::Platform::create(platformOptions, engine);
  if (!platform) {
    bw::Log::error("the platform could not start (window, GL context)");
    return 1;
  }

  std::string first = opt.scene;
  if (first.empty()) {
    const bw::SceneFileInfo* start = engine.scenes().findByIndex(0);
    if (!start) {
      bw::Log::error("no start scene (build index 0) in " + config.assetDir + "/scenes");
      return 2;
    }
    first = start->name;
  }
  if (!engine.scenes().loadNow(first)) return 2;
  if (!opt.frameStats.empty()) engine.setFrameStats(&frameStats);

  using Clock = std::chrono::steady_clock;
  // Taken after the scene has loaded, so the first measured step doesn't include the loading time.
  auto last = Clock::now();
  for (long frame = 0; !engine.quitRequested() && (opt.frames < 0 || frame < opt.frames); ++frame) {
    float dt = opt.dt;
    // Headless steps stay fixed, so simulated time doesn't depend on the machine: 600 frames at
    // the default step make 10 seconds.
    if (!opt.headless) {
      auto now = Clock::now();
      dt = std::chrono::duration<float>(now - last).count();
      last = now;
    }
    engine.frame(dt);
    // With neither a frame limit nor a script, nothing given on the command line would end a
    // headless run.
    if (opt.headless && opt.frames < 0 && opt.script.empty()) {
      bw::Log::warning("headless run without --frames or --script: stopping after one frame");
      break;
    }
  }
  // Detached before closing, so the engine no longer holds the pointer when the summary is
  // finished.
  engine.setFrameStats(nullptr);
  frameStats.close();
  if (!opt.screenshot.empty() && !engine.screenshot(opt.screenshot)) {
    bw::Log::error("screenshot " + opt.screenshot + " not written");
    // An engine failure code takes precedence: 1 is returned only if the run itself ended with 0.
    if (engine.exitCode() == 0) return 1;
  }
  return engine.exitCode();
}

#include "engine/app/Engine.h"

#include <algorithm>

#include "engine/app/EngineSettings.h"
#include "engine/log/Log.h"
#include "engine/log/Refusal.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/Renderer.h"
#include "engine/time/FrameStats.h"

namespace bw {

namespace {
// Not owning. Engines nest like a stack through previous_, so they have to be destroyed in the
// reverse order of their construction.
Engine* currentEngine = nullptr;
}

// A system takes itself off the current engine's list, so the list keeps no pointer to it. With no
// engine left there is nothing to do.
EngineSystem::~EngineSystem() {
  if (currentEngine) currentEngine->removeSystem(this);
}

// Needs a running engine, as the pointer is not checked; currentOrNull() is for callers that may
// run without one.
Engine& Engine::current() { return *currentEngine; }
Engine* Engine::currentOrNull() { return currentEngine; }

Engine::Engine(EngineConfig config)
    : config_(std::move(config)), prefs_(config_.prefsPath), scenes_(templates_), clock_(&FrameStats::steadyClockMs) {
  previous_ = currentEngine;
  currentEngine = this;
  context_ = {&input_, config_.assetDir, &systems_};
  previousContext_ = EngineContext::install(&context_);
  scenes_.setClock(&time_);
  // Physics reads and changes the global gravity through the running engine.
  Physics::setGravityHook({[] {
                             Engine* e = currentOrNull();
                             return e ? e->gravity() : Vec3{0, -9.81f, 0};
                           },
                           [](const Vec3& g) {
                             if (Engine* e = currentOrNull()) e->setGravity(g);
                           }});
  scenes_.onUnload = [this](Scene& s) {
    // Every scene starts with a free, visible cursor; a map locks it itself.
    input_.setCursorLocked(false);
    input_.setCursorVisible(true);
    for (EngineSystem* sys : std::vector<EngineSystem*>(systems_)) sys->onSceneUnloading(s);
  };
  scenes_.onLoaded = [this](Scene& s) {
    for (EngineSystem* sys : std::vector<EngineSystem*>(systems_)) sys->onSceneLoaded(s);
  };
  if (config_.loadTemplates && !config_.assetDir.empty()) {
    templates_.loadFolder(config_.assetDir + "/templates");
    scenes_.scanFolder(config_.assetDir + "/scenes");
  }
  startQuality();
}

Engine::~Engine() {
  // Scenes go first: their components may still call into the engine.
  scenes_.setActive(nullptr);
  templates_.clear();
  // Restored only after the scene is gone, so components being destroyed still reach this engine.
  currentEngine = previous_;
  EngineContext::install(previousContext_);
  // With an outer engine the hook stays, since it finds that engine by itself.
  if (!currentEngine) Physics::setGravityHook({});
}

// Makes an empty scene on demand, so callers always get one. The reference lasts only until the
// active scene is replaced.
Scene& Engine::scene() {
  if (!scenes_.active()) scenes_.setActive(std::make_unique<Scene>("Untitled", -1));
  return *scenes_.active();
}

void Engine::setGravity(const Vec3& g) {
  // A refused value leaves the old gravity in force.
  if (refuseNonFinite({}, "gravity", g)) return;
  gravity_ = g;
}

static_assert(Engine::kQualityLevels == QualitySettings::kLevels, "the engine names every level the renderer has");

// Neither stores the level nor stops a measurement; chooseQualityLevel does both.
void Engine::setQualityLevel(int level) { qualityLevel_ = std::clamp(level, 0, kQualityLevels - 1); }

const char* Engine::qualityName(int level) {
  static const char* names[kQualityLevels] = {"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
  return names[std::clamp(level, 0, kQualityLevels - 1)];
}

void Engine::chooseQualityLevel(int level) {
  setQualityLevel(level);
  prefs_.setInt(settings::quality.key, qualityLevel_);
  probe_.reset();
}

void Engine::startQuality() {
  // A level kept in the preferences; a value that is no level is logged and left out.
  auto kept = [&](const Setting& setting, int& out) {
    if (!prefs_.hasKey(setting.key)) return false;
    const int v = setting.stored(prefs_).value_or(-1);
    if (v < setting.min || v > setting.max) {
      Log::warning(std::string("preferences: ") + setting.key + " is not a quality level (0 to " +
                   std::to_string(kQualityLevels - 1) + "); it is not used");
      return false;
    }
    out = v;
    return true;
  };
  int level = 0;
  if (kept(settings::quality, level)) {
    setQualityLevel(level);
  } else if (kept(settings::measuredQuality, level)) {
    setQualityLevel(level);
  } else if (config_.measureQuality) {
    QualityProbe::Settings settings;
    settings.levels = kQualityLevels;
    settings.startLevel = qualityLevel_;
    // A level must hold the frame budget with a margin over the first
    // frames: the view turns, builds grow and the machine's load changes
    // afterwards (on Town under llvmpipe, High took 31.5 ms a frame while
    // measured and 36-41 ms later on, 26 fps; on Sandbox Ultra took 25.8 ms
    // measured and 28-29 ms with the tool menu open).
    settings.budgetMs = kProbeBudgetShare * 1000.0 / 30.0;
    probe_.emplace(settings);
    setQualityLevel(probe_->level());
  }
}

void Engine::timeQualityFrame(float realDt) {
  if (!probe_ || !probeFrameDrawn_) return;
  probe_->addFrame(static_cast<double>(realDt) * 1000.0);
  setQualityLevel(probe_->level());
  if (!probe_->done()) return;
  probe_.reset();
  prefs_.setInt(settings::measuredQuality.key, qualityLevel_);
  Log::info(std::string("quality: ") + qualityName(qualityLevel_) + ", the highest level that held 30 fps here");
}

void Engine::addSystem(EngineSystem* system) {
  // Null and repeated systems are ignored, so none is called twice in a frame. The order of adding
  // is the order of calling.
  if (system && std::find(systems_.begin(), systems_.end(), system) == systems_.end()) systems_.push_back(system);
}

void Engine::removeSystem(EngineSystem* system) {
  systems_.erase(std::remove(systems_.begin(), systems_.end(), system), systems_.end());
}

void Engine::frame(float realDt) {
  FrameStats* stats = frameStats_;
  if (stats) stats->beginFrame();
  // realDt is the last frame's length: it was drawn at the level being timed.
  timeQualityFrame(realDt);
  auto systems = systems_;
  for (EngineSystem* s : systems) s->pollEvents();
  // A load since the last frame: the time measured across it is no game time.
  // Headless frames advance by a fixed time that no load is ever part of.
  if (scenes_.filesLoaded() != filesLoadedSeen_) {
    filesLoadedSeen_ = scenes_.filesLoaded();
    if (!config_.headless) time_.skipLoadTime();
  }
  int steps = time_.beginFrame(realDt);
  input_.beginFrame(time_.unscaledDeltaTime());

  Scene& sc = scene();
  for (EngineSystem* s : systems) s->dispatchUi(sc);
  if (stats) stats->lap(FramePhase::Events);
  sc.runStarts();
  if (stats) stats->lap(FramePhase::Update);
  const bool timeSteps = steps > 0 && time_.settlingAfterLoad();
  const double stepsStart = timeSteps ? clock_() : 0;
  for (int i = 0; i < steps; ++i) {
    time_.setInFixedStep(true);
    sc.runFixedUpdate();
    for (EngineSystem* s : systems) s->fixedStep(sc, Time::kFixedStep);
    time_.setInFixedStep(false);
  }
  if (timeSteps) time_.fixedStepsTook(steps, (clock_() - stepsStart) / 1000.0);
  if (stats) {
    stats->lap(FramePhase::Physics);
    stats->countPhysicsSteps(steps);
  }
  sc.runUpdate();
  sc.runRoutines();
  if (stats) stats->lap(FramePhase::Update);
  sc.runLateUpdate();
  sc.flushDestroyed();
  scenes_.applyPendingLoad();
  if (stats) stats->lap(FramePhase::LateUpdate);

  Scene& shown = scene();
  // The platform marks its GPU wait and swap itself; the rest is submitting.
  for (EngineSystem* s : systems) s->render(shown);
  if (stats) stats->lap(FramePhase::RenderSubmit);
  // Menus draw no 3D view: only a map's frames say what a level costs.
  if (probe_) {
    RenderWorld* world = shown.findExtension<RenderWorld>();
    probeFrameDrawn_ = world && world->activeCamera();
  }
  // Headless frames count as rendered too, so frame-counting game code runs alike.
  time_.countRenderedFrame();
  for (EngineSystem* s : systems) s->audio(shown);
  if (stats) {
    stats->lap(FramePhase::Audio);
    stats->endFrame();
  }
}

std::optional<Vec2> Engine::screenPointOf(GameObject& obj) {
  for (EngineSystem* s : systems_)
    if (auto p = s->screenPointOf(obj)) return p;
  return std::nullopt;
}

bool Engine::openUrl(const std::string& url) {
  if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
    Log::warning("not a web address, not opened: " + url);
    return false;
  }
  for (EngineSystem* s : systems_)
    if (s->openUrl(url)) return true;
  Log::info("no browser to open " + url);
  return false;
}

bool Engine::virtualPad(const VirtualPadAction& action) {
  for (EngineSystem* s : systems_)
    if (s->virtualPad(action)) return true;
  return false;
}

bool Engine::screenshot(const std::string& path) {
  for (EngineSystem* s : systems_)
    if (s->screenshot(path)) return true;
  return false;
}

}  // namespace bw

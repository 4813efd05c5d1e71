#pragma once
// The engine: owns the clock, input, preferences, templates and scenes, and
// runs one frame in the contract's order:
//   platform events (systems' pollEvents) -> UI dispatch -> starts ->
//   fixed steps (fixedUpdate, then systems' fixedStep: physics, triggers) ->
//   update -> routines -> lateUpdate -> destructions -> scene load ->
//   render -> audio.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/AssetDir.h"
#include "engine/core/EngineContext.h"
#include "engine/core/EngineSystem.h"
#include "engine/input/Input.h"
#include "engine/math/Math.h"
#include "engine/app/QualityProbe.h"
#include "engine/render/DrawLists.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateStore.h"
#include "engine/time/Time.h"

namespace bw {

class FrameStats;

struct EngineConfig {
  std::string assetDir = defaultAssetDir();
  std::string prefsPath;  // empty: in memory only
  // No window: frames advance by the frame time they are given, not one
  // measured on a clock.
  bool headless = true;
  bool mobile = false;    // scenes are built in the touch input mode
  bool gles = false;
  bool loadTemplates = true;
  // With no quality level in the preferences, time the first frames drawn
  // of a map and keep the highest level that holds 30 fps (windowed runs;
  // a headless run keeps its level, so its pictures stay the same).
  bool measureQuality = false;
};

class Engine {
 public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& current();
  static Engine* currentOrNull();

  const EngineConfig& config() const { return config_; }
  Time& time() { return time_; }
  Input& input() { return input_; }
  Prefs& prefs() { return prefs_; }
  TemplateStore& templates() { return templates_; }
  SceneManager& scenes() { return scenes_; }
  // The active scene; an empty one exists before any load.
  Scene& scene();

  // Global settings shared by every scene.
  const Vec3& gravity() const { return gravity_; }
  void setGravity(const Vec3& g);
  int qualityLevel() const { return qualityLevel_; }
  void setQualityLevel(int level);
  static const char* qualityName(int level);
  static constexpr int kQualityLevels = 6;
  // The level the player chose (the settings): applied, kept in the
  // preferences (settings::quality), and it ends a measurement under way.
  void chooseQualityLevel(int level);
  // Whether the first frames are being timed to choose the level.
  bool measuringQuality() const { return probe_.has_value(); }
  // The share of a 30 fps frame a level may take on the first frames
  // measured (25 ms, 40 fps): the rest is kept for what the player builds
  // and opens later, which the probe does not see.
  static constexpr double kProbeBudgetShare = 0.75;

  void addSystem(EngineSystem* system);  // not owned; kept until removed
  void removeSystem(EngineSystem* system);
  template <class T>
  T* findSystem() const {
    for (EngineSystem* s : systems_)
      if (auto* t = dynamic_cast<T*>(s)) return t;
    return nullptr;
  }
  const std::vector<EngineSystem*>& systems() const { return systems_; }

  // Runs one frame of `realDt` seconds.
  void frame(float realDt);
  // The recorder of each frame's timings (not owned), or null: then the
  // frame reads no clock for it.
  void setFrameStats(FrameStats* stats) { frameStats_ = stats; }
  // Milliseconds on a steady clock: what the fixed steps of a world settling
  // after a load are timed by (Time::skipLoadTime). Tests pass their own.
  using Clock = double (*)();
  void setClock(Clock clock) { clock_ = clock; }
  FrameStats* frameStats() const { return frameStats_; }
  std::optional<Vec2> screenPointOf(GameObject& obj);
  bool screenshot(const std::string& path);
  // The first system that has a virtual gamepad works it; false when none has.
  bool virtualPad(const VirtualPadAction& action);
  // Only http and https addresses are opened; false (logged) otherwise or
  // when nothing can open them (headless runs).
  bool openUrl(const std::string& url);

  void requestQuit(int exitCode = 0) {
    quitRequested_ = true;
    exitCode_ = exitCode;
  }
  bool quitRequested() const { return quitRequested_; }
  int exitCode() const { return exitCode_; }

 private:
  // At start: the chosen level, else the one measured before, else a
  // measurement when the configuration asks for one.
  void startQuality();
  void timeQualityFrame(float realDt);

  EngineConfig config_;
  Time time_;
  Input input_;
  Prefs prefs_;
  TemplateStore templates_;
  SceneManager scenes_;
  std::vector<EngineSystem*> systems_;
  Vec3 gravity_{0, -9.81f, 0};
  int qualityLevel_ = 3;
  std::optional<QualityProbe> probe_;
  bool probeFrameDrawn_ = false;  // the last frame drew a map's view while measuring
  bool quitRequested_ = false;
  int exitCode_ = 0;
  FrameStats* frameStats_ = nullptr;
  uint64_t filesLoadedSeen_ = 0;  // scenes_.filesLoaded() when the last frame began
  Clock clock_;
  Engine* previous_ = nullptr;
  EngineContext context_;
  const EngineContext* previousContext_ = nullptr;
};

}  // namespace bw

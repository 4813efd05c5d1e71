#include "FuzzTargets.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/AutomationScript.h"
#include "engine/app/Engine.h"
#include "engine/audio/AudioSystem.h"
#include "engine/fx/FxSystem.h"
#include "engine/log/Log.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/scene/SceneFile.h"
#include "engine/ui/UiSystem.h"
#include "persistence/SaveAndLoad.h"
#include "persistence/SaveFiles.h"

namespace bw::fuzz {

namespace {
int scriptRuns = 0;
int lastStatus = 0;
int saveLoads = 0;

EngineConfig quietConfig() {
  Log::setStderrEnabled(false);
  EngineConfig c;
  c.loadTemplates = false;  // the script target adds them itself
  return c;
}

// The template files of assets/, read and parsed once per process: each
// input then builds the store from them as the engine would from the folder
// (same files, same order), without lexing 200 KB of JSON again.
const std::vector<std::pair<std::string, json>>& templateFiles(const std::string& assetDir) {
  static const std::vector<std::pair<std::string, json>> files = [&] {
    namespace fs = std::filesystem;
    std::vector<fs::path> paths;
    for (auto& entry : fs::directory_iterator(assetDir + "/templates"))
      if (entry.is_regular_file() && entry.path().extension() == ".json") paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    std::vector<std::pair<std::string, json>> out;
    for (const fs::path& p : paths) {
      std::ifstream in(p, std::ios::binary);
      out.emplace_back(p.filename().string(), json::parse(in));
    }
    return out;
  }();
  return files;
}

// The templates and the scene list of assets/, as the engine's own start
// would add them; the scene folder is scanned once per process.
void addAssets(Engine& engine) {
  for (const auto& [name, doc] : templateFiles(engine.config().assetDir)) engine.templates().loadJson(doc, name);
  static std::vector<SceneFileInfo> scenes;
  if (scenes.empty()) {
    engine.scenes().scanFolder(engine.config().assetDir + "/scenes");
    scenes = engine.scenes().buildList();
  } else {
    for (const SceneFileInfo& info : scenes) engine.scenes().addScene(info);
  }
}

// The files a script may write: plain names in the current folder, or
// /dev/null. Anything else could overwrite files of the machine the fuzzer
// runs on, so such inputs are not run. The words are split as the script
// reader splits them.
bool writesOnlyHere(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string command, file;
    if (!(in >> command) || (command != "dump" && command != "screenshot")) continue;
    if (!(in >> file)) continue;
    if (file == "/dev/null") continue;
    if (file.find('/') != std::string::npos || file == "." || file == "..") return false;
  }
  return true;
}

// The systems the program runs, in its order, minus the platform: no window,
// no GL, no audio device.
struct Systems {
  explicit Systems(Engine& e)
      : engine(e), script(e), audio(e.config().headless ? AudioOutput::Silent : AudioOutput::DefaultDevice) {
    for (EngineSystem* s : all()) engine.addSystem(s);
  }
  ~Systems() {
    engine.scenes().setActive(nullptr);
    for (EngineSystem* s : all()) engine.removeSystem(s);
  }
  std::vector<EngineSystem*> all() { return {&script, &ui, &physics, &fx, &audio}; }

  Engine& engine;
  AutomationScript script;
  UiSystem ui;
  PhysicsSystem physics;
  FxSystem fx;
  AudioSystem audio;
};
}  // namespace

int dataFile(const uint8_t* data, size_t size) {
  json doc = json::parse(data, data + size, nullptr, false, true);
  if (doc.is_discarded()) return 0;
  Engine engine(quietConfig());
  PhysicsSystem physics;
  engine.addSystem(&physics);
  engine.scenes().setActive(std::make_unique<Scene>("Fuzz", 2));
  buildScene(engine.scene(), doc, engine.templates(), "fuzz");
  engine.templates().loadJson(doc, "fuzz");
  for (int i = 0; i < 2; ++i) engine.frame(0.02f);
  engine.scenes().setActive(nullptr);
  engine.removeSystem(&physics);
  return 0;
}

int automationScript(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (!writesOnlyHere(text)) return 0;
  // A fresh engine each time, so that a crash replays from its input alone.
  Engine engine(quietConfig());
  addAssets(engine);
  Systems systems(engine);
  if (!engine.scenes().loadNow(kScriptMap)) return 0;
  if (!systems.script.loadText(text, "fuzz")) return 0;
  ++scriptRuns;
  // Every script gets a few frames after its last line; a round of real
  // play (about 1,000 frames) runs to its end, and a long wait is cut.
  for (int i = 0; i < kMaxScriptFrames && !engine.quitRequested() && (i < 8 || !systems.script.finished()); ++i)
    engine.frame(0.02f);
  lastStatus = engine.exitCode();
  return 0;
}

int saveFile(const uint8_t* data, size_t size) {
  pugi::xml_document doc;
  std::string error;
  if (!save::parseSave(data, size, doc, error)) return 0;
  Engine engine(quietConfig());
  addAssets(engine);
  PhysicsSystem physics;
  engine.addSystem(&physics);
  engine.scenes().setActive(std::make_unique<Scene>("Fuzz", 2));
  SaveAndLoad* saves = engine.scene().createObject("SaveAndLoad")->addComponent<SaveAndLoad>();
  ++saveLoads;
  saves->LoadDocument(doc, "fuzz");
  for (int i = 0; i < 2; ++i) engine.frame(0.02f);
  engine.scenes().setActive(nullptr);
  engine.removeSystem(&physics);
  return 0;
}

int savesLoaded() { return saveLoads; }

int scriptsRun() { return scriptRuns; }
int lastScriptStatus() { return lastStatus; }

}  // namespace bw::fuzz

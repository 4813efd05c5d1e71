/*
 * Keeps a list of known scenes and owns the active one. Folder scans fill the list; a request by
 * name or index copies the entry it finds into pending_, and applyPendingLoad() later hands that
 * copy to loadFile(), which swaps scenes. loadNow() reaches loadFile() without waiting, and
 * setActive() swaps in a ready-made scene. Both swaps keep one order: unload hook, old scene
 * destroyed, new scene installed and given the clock, loaded hook.
 */
#include "engine/scene/SceneManager.h"

#include <algorithm>
#include <filesystem>

#include "engine/log/Log.h"
#include "engine/scene/TemplateStore.h"

namespace bw {

SceneManager::SceneManager(TemplateStore& templates) : templates_(templates) {}

SceneManager::~SceneManager() {
  if (active_ && onUnload) onUnload(*active_);
  active_.reset();
}

void SceneManager::scanFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    Log::warning("scene folder " + folder + " not found");
    return;
  }
  for (auto& entry : fs::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    SceneFileInfo info;
    if (readSceneFileInfo(entry.path().string(), info))
      addScene(info);
    else
      Log::warning("not a scene file: " + entry.path().string());
  }
}

void SceneManager::addScene(const SceneFileInfo& info) {
  // Index clashes count from 0 up, so several scenes may keep the default -1 and be told apart by
  // name.
  for (auto& s : buildList_)
    if (s.name == info.name || (info.buildIndex >= 0 && s.buildIndex == info.buildIndex)) {
      Log::warning("scene \"" + info.name + "\" clashes with \"" + s.name + "\" (name or build index); ignored");
      return;
    }
  // Adding and sorting move entries, so pointers from findByName() or findByIndex() do not survive
  // a new scene.
  buildList_.push_back(info);
  std::sort(buildList_.begin(), buildList_.end(),
            [](const SceneFileInfo& a, const SceneFileInfo& b) { return a.buildIndex < b.buildIndex; });
}

const SceneFileInfo* SceneManager::findByName(std::string_view name) const {
  for (auto& s : buildList_)
    if (s.name == name) return &s;
  return nullptr;
}

const SceneFileInfo* SceneManager::findByIndex(int index) const {
  for (auto& s : buildList_)
    if (s.buildIndex == index) return &s;
  return nullptr;
}

bool SceneManager::loadScene(std::string_view name) {
  const SceneFileInfo* info = findByName(name);
  if (!info) {
    Log::error("scene \"" + std::string(name) + "\" is not in the build list");
    return false;
  }
  pending_ = *info;
  return true;
}

bool SceneManager::loadScene(int buildIndex) {
  const SceneFileInfo* info = findByIndex(buildIndex);
  if (!info) {
    Log::error("no scene with build index " + std::to_string(buildIndex));
    return false;
  }
  pending_ = *info;
  return true;
}

bool SceneManager::reloadScene() {
  // The entry is looked up again by name, so a scene installed by setActive() needs a listed name
  // to be reloaded.
  const SceneFileInfo* info = active_ ? findByName(active_->name()) : nullptr;
  if (!info) {
    Log::error("scene \"" + activeName() + "\" cannot be reloaded: it is not in the build list");
    return false;
  }
  pending_ = *info;
  return true;
}

bool SceneManager::applyPendingLoad() {
  if (!pending_) return false;
  // The copy has to come before reset(), which destroys the stored one. Clearing before the load
  // means a request made by a hook during it is kept for the next call.
  SceneFileInfo info = *pending_;
  pending_.reset();
  return loadFile(info);
}

bool SceneManager::loadNow(std::string_view name) {
  const SceneFileInfo* info = findByName(name);
  if (!info) {
    Log::error("scene \"" + std::string(name) + "\" is not in the build list");
    return false;
  }
  // A known name drops a waiting request, even if the load then fails; an unknown one leaves it
  // waiting.
  pending_.reset();
  return loadFile(*info);
}

bool SceneManager::loadFile(const SceneFileInfo& info) {
  std::string err;
  json doc = readJsonFile(info.path, &err);
  if (doc.is_null()) {
    Log::error("scene \"" + info.name + "\" not loaded: " + err);
    return false;
  }
  // Refused before the running scene goes, so a broken file leaves it playing.
  if (!doc.is_object() || (doc.contains("objects") && !doc["objects"].is_array())) {
    Log::error("scene \"" + info.name + "\" not loaded: " + info.path +
               " must be a JSON object whose \"objects\" is a list");
    return false;
  }
  if (active_ && onUnload) onUnload(*active_);
  active_.reset();  // the old scene is fully gone before the new one is built
  active_ = std::make_unique<Scene>(info.name, info.buildIndex);
  // Set before the build, as objects awake inside buildScene().
  active_->setClock(clock_);
  buildScene(*active_, doc, templates_, info.path);  // log lines name the file to mend
  Log::info("scene \"" + info.name + "\" loaded");
  ++filesLoaded_;
  if (onLoaded) onLoaded(*active_);
  return true;
}

void SceneManager::setActive(std::unique_ptr<Scene> scene) {
  if (active_ && onUnload) onUnload(*active_);
  active_.reset();
  // Null is accepted: the old scene goes, none is active and onLoaded is not called.
  active_ = std::move(scene);
  if (active_) active_->setClock(clock_);
  if (active_ && onLoaded) onLoaded(*active_);
}

}  // namespace bw

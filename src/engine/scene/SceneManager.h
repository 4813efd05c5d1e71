#pragma once
// Build list of the scenes in assets/scenes, the active scene, and loads by
// name or index that take effect after the current frame.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/scene/SceneFile.h"

namespace bw {

class TemplateStore;

class SceneManager {
 public:
  explicit SceneManager(TemplateStore& templates);
  ~SceneManager();

  // Reads the name and build index of every scene file in `folder`.
  void scanFolder(const std::string& folder);
  void addScene(const SceneFileInfo& info);
  const std::vector<SceneFileInfo>& buildList() const { return buildList_; }
  const SceneFileInfo* findByName(std::string_view name) const;
  const SceneFileInfo* findByIndex(int index) const;

  Scene* active() const { return active_.get(); }
  std::string activeName() const { return active_ ? active_->name() : std::string(); }
  int activeBuildIndex() const { return active_ ? active_->buildIndex() : -1; }

  // Requests; they take effect at applyPendingLoad (after the frame), the
  // last of a frame winning. Unknown scenes are logged and ignored. False if
  // unknown; a reload, if the active scene has no file in the build list.
  bool loadScene(std::string_view name);
  bool loadScene(int buildIndex);
  bool reloadScene();
  bool hasPendingLoad() const { return pending_.has_value(); }

  // Engine side: replaces the active scene if a load was requested.
  // `onUnload`/`onLoaded` let systems react. Returns true if it loaded.
  bool applyPendingLoad();
  // Loads at once (start of the program, tests). False if it failed.
  bool loadNow(std::string_view name);
  // Installs a scene made in code (tests).
  void setActive(std::unique_ptr<Scene> scene);
  // How many scene files have been loaded (by applyPendingLoad or loadNow).
  uint64_t filesLoaded() const { return filesLoaded_; }
  // The clock every scene made or made active from now on runs by; not owned.
  void setClock(const Time* clock) { clock_ = clock; }

  std::function<void(Scene&)> onUnload;
  std::function<void(Scene&)> onLoaded;

 private:
  bool loadFile(const SceneFileInfo& info);
  TemplateStore& templates_;
  const Time* clock_ = nullptr;
  std::vector<SceneFileInfo> buildList_;
  std::unique_ptr<Scene> active_;
  std::optional<SceneFileInfo> pending_;
  uint64_t filesLoaded_ = 0;
};

}  // namespace bw

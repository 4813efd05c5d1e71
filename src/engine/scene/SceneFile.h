#pragma once
// Scene and template data files (JSON); the format is in docs/data-files.md.
#include <string>

#include "engine/scene/Scene.h"

namespace bw {

class TemplateStore;

struct SceneFileInfo {
  std::string name;
  int buildIndex = -1;
  std::string path;
};

// Reads the "name" and "build_index" of a scene file; false if unreadable.
bool readSceneFileInfo(const std::string& path, SceneFileInfo& info);

// Builds the objects of `doc` into `scene`: every object is made first, then
// fields and references are set, then everything is created (awake) in
// hierarchy order. Errors are logged with `where`; what can be built is built.
bool buildScene(Scene& scene, const json& doc, TemplateStore& templates, const std::string& where);

// Builds one object description (and its children) under `parent`, inside
// an open batch of `scene`; references are resolved relative to `pathRoot`
// when given, else from the scene's roots. Returns the object or null.
GameObject* buildObject(Scene& scene, const json& desc, GameObject* parent, TemplateStore& templates,
                        const std::string& where);

json readJsonFile(const std::string& path, std::string* error);

}  // namespace bw

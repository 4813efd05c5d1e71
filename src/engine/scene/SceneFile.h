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

// Builds the objects of `doc` into `scene`: the objects of the base scene it
// "inherits" (from the template store) and its own are made first, then its
// "overrides" by scene path, then fields and references are set, then
// everything is created (awake) in hierarchy order. Errors are logged with
// `where`; what can be built is built. A reference that does not resolve and
// a required reference left empty are logged with the object and the field.
bool buildScene(Scene& scene, const json& doc, TemplateStore& templates, const std::string& where);

// Builds one template description (and its children) into the template
// store's holder scene; references inside resolve relative to its root.
GameObject* buildTemplate(Scene& holder, const json& desc, TemplateStore& templates, const std::string& where);

json readJsonFile(const std::string& path, std::string* error);

}  // namespace bw

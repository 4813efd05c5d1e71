#pragma once
// Template objects by exact name, loaded once from assets/templates/*.json.
// Templates live in a holder scene of their own and never run. The folder
// also holds base scenes (the skeleton every map inherits): kept as data,
// since a scene that inherits one builds its objects as its own.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/scene/Scene.h"

namespace bw {

class TemplateStore {
 public:
  TemplateStore();
  ~TemplateStore();
  // Reads every template file of `folder`; later files may use earlier ones.
  // Logs and skips broken files. Returns the number of templates loaded.
  int loadFolder(const std::string& folder);
  // Adds one template (and the nested templates of the file) from JSON text,
  // or the base scene the document declares with "base_scene".
  bool loadJson(const json& doc, const std::string& where);
  GameObject* find(std::string_view name) const;

  // A scene's objects that other scenes inherit ("inherits": NAME in a scene
  // file): built first, at the top of the inheriting scene, as if written there.
  struct BaseScene {
    std::string name;
    std::string file;  // where it was read from, for log lines
    json objects;      // a list of object descriptions
  };
  const BaseScene* findBaseScene(std::string_view name) const;
  // In name order.
  std::vector<std::string> names() const;
  void clear();

 private:
  bool loadBaseScene(const json& doc, const std::string& where);

  Scene holder_;
  // Found by a name straight from a save file (a load asks once an object),
  // without making a string of it.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  std::unordered_map<std::string, GameObject*, NameHash, std::equal_to<>> byName_;
  std::unordered_map<std::string, BaseScene, NameHash, std::equal_to<>> baseScenes_;
};

}  // namespace bw

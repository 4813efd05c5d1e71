#pragma once
// The map files of assets/ as data, for tests that read what a map sets:
// a map inherits the objects every map shares from a base scene of the
// template folder, so its own file holds only part of its objects.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace bw::test {

inline nlohmann::json readAssetJson(const std::filesystem::path& path) {
  std::ifstream in(path);
  return nlohmann::json::parse(in, nullptr, false, true);
}

// The scene file assets/scenes/NAME.json as it is written (discarded when unreadable).
inline nlohmann::json readSceneFile(const std::string& name) {
  return readAssetJson(std::string(BRASSWICK_SOURCE_DIR) + "/assets/scenes/" + name + ".json");
}

// The base scene of the template folder that declares itself `name`
// ({"base_scene": name, "objects": [...]}); null when there is none.
inline nlohmann::json readBaseScene(const std::string& name) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(std::string(BRASSWICK_SOURCE_DIR) + "/assets/templates"))
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files) {
    nlohmann::json doc = readAssetJson(f);
    if (doc.is_object() && doc.value("base_scene", "") == name) return doc;
  }
  return nullptr;
}

// The top-level objects the scene builds: those it inherits, then its own.
inline nlohmann::json sceneObjects(const nlohmann::json& scene) {
  nlohmann::json objects = nlohmann::json::array();
  if (!scene.is_object()) return objects;
  if (scene.contains("inherits") && scene["inherits"].is_string()) {
    const nlohmann::json base = readBaseScene(scene["inherits"].get<std::string>());
    if (base.is_object())
      for (const nlohmann::json& o : base.value("objects", nlohmann::json::array())) objects.push_back(o);
  }
  for (const nlohmann::json& o : scene.value("objects", nlohmann::json::array())) objects.push_back(o);
  return objects;
}

}  // namespace bw::test

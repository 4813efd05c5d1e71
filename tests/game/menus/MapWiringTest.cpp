// Every map the main menu opens has the same services, HUD, player, weapons,
// save service and car camera, wired the same way: a component or a wired
// field that Sandbox has and another map lacks is a button that does nothing
// there (on Arena a chair could not be sat in: its sit button was never set).
// Maps may set other values; they may not leave a wire out.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "MapFiles.h"

namespace bw::test {
namespace {

using nlohmann::json;

json readScene(const std::string& name) { return readSceneFile(name); }

// The parts that every map shares with the others (the rest is the map's own).
const std::vector<std::string> kSkeleton = {"Player", "Weapons", "Services", "HUD", "SaveAndLoad", "CarCameraRig"};

// "Object: Component", "Object: Component.field", "Object/child: Component.field"
// for the skeleton's components, the fields they set and the overrides of
// the templates they instance, as the scene builds them: with the objects it
// inherits and what its own overrides set.
std::set<std::string> wiringOf(const json& scene) {
  std::set<std::string> keys;
  for (const json& o : scene.value("overrides", json::array())) {
    const std::string path = o.value("path", "");
    for (const auto& [field, value] : o.value("fields", json::object()).items())
      keys.insert(path + ": " + o.value("component", "") + "." + field);
  }
  for (const json& object : sceneObjects(scene)) {
    const std::string name = object.value("name", "");
    if (std::find(kSkeleton.begin(), kSkeleton.end(), name) == kSkeleton.end()) continue;
    keys.insert(name);
    if (object.contains("template")) keys.insert(name + " instances " + object["template"].get<std::string>());
    for (const json& c : object.value("components", json::array())) {
      const std::string type = c.value("type", "");
      keys.insert(name + ": " + type);
      const json fields = c.value("fields", json::object());
      for (const auto& [field, value] : fields.items()) keys.insert(name + ": " + type + "." + field);
    }
    for (const json& o : object.value("overrides", json::array())) {
      const std::string path = o.value("path", "");
      const std::string at = path.empty() ? name : name + "/" + path;
      const json fields = o.value("fields", json::object());
      for (const auto& [field, value] : fields.items())
        keys.insert(at + ": " + o.value("component", "") + "." + field);
    }
  }
  return keys;
}

// The scenes the main menu's map cards open.
std::vector<std::string> mapsOfTheMenu() {
  std::vector<std::string> maps;
  auto visit = [&](const json& node, auto& self) -> void {
    if (node.is_object()) {
      if (node.value("operation", "") == "LoadLevelEmptry" && node.contains("argument") && node["argument"].is_string())
        maps.push_back(node["argument"].get<std::string>());
      for (const auto& [key, value] : node.items()) self(value, self);
    } else if (node.is_array()) {
      for (const json& v : node) self(v, self);
    }
  };
  visit(readScene("Menu"), visit);
  return maps;
}

TEST(MapWiring, EveryMapHasSandboxsServicesAndHudWiring) {
  const std::vector<std::string> maps = mapsOfTheMenu();
  ASSERT_GE(maps.size(), 3u) << "the menu's map cards";
  const json sandbox = readScene("Sandbox");
  ASSERT_TRUE(sandbox.is_object());
  const std::set<std::string> reference = wiringOf(sandbox);
  // Enough to be the whole skeleton: the services' references and the HUD's buttons.
  ASSERT_GT(reference.size(), 60u);
  EXPECT_TRUE(reference.count("Services: SitdownHelper.sit_button"));
  for (const std::string& map : maps) {
    SCOPED_TRACE(map);
    const json scene = readScene(map);
    ASSERT_TRUE(scene.is_object()) << "assets/scenes/" << map << ".json";
    const std::set<std::string> wiring = wiringOf(scene);
    std::vector<std::string> missing;
    for (const std::string& key : reference)
      if (!wiring.count(key)) missing.push_back(key);
    EXPECT_TRUE(missing.empty()) << map << " lacks what Sandbox wires: " << ::testing::PrintToString(missing);
  }
}

}  // namespace
}  // namespace bw::test

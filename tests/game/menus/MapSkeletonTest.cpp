// Every map is built on the one skeleton (services, HUD and its wiring,
// player, weapons, save service, car camera rig): it inherits it, redefines
// none of it by hand, and so gets every wire. A map that still leaves a
// service reference empty, or names an object that is not there, is told at
// load, with the file to mend.
#include <filesystem>
#include <fstream>
#include <set>

#include "MapFiles.h"
#include "MenusFixture.h"
#include "TempDir.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateStore.h"
#include "engine/ui/Button.h"
#include "menus/TouchModeSwitch.h"
#include "vehicles/SitdownHelper.h"

namespace bw::test {

namespace {

const char* kSkeleton = "MapSkeleton";

// Every named object of a description list, as the scene paths they build
// ("HUD", "Services", "CarCameraRig/Camera"; a template instance's own
// hierarchy comes from its template and is not listed).
void pathsOf(const json& objects, const std::string& prefix, std::vector<std::string>& out) {
  for (const json& o : objects) {
    const std::string name = o.value("name", o.value("template", ""));
    out.push_back(prefix + name);
    pathsOf(o.value("children", json::array()), prefix + name + "/", out);
  }
}

// The warnings that say a reference did not resolve or a required one is empty.
std::vector<std::string> wiringWarnings(const LogCapture& log) {
  std::vector<std::string> out;
  for (const LogLine& l : log.lines())
    if (l.level != LogLevel::Info &&
        (l.text.find("not found") != std::string::npos || l.text.find("required reference") != std::string::npos))
      out.push_back(l.text);
  return out;
}

bool listsPath(const std::vector<Ref<GameObject>>& list, const std::string& path) {
  for (const Ref<GameObject>& o : list)
    if (o && o->path() == path) return true;
  return false;
}

}  // namespace

class MapSkeletonTest : public MenusTest {
 protected:
  MapSkeletonTest() : MenusTest(true) {}

  // The scenes the main menu's map cards open.
  std::vector<std::string> menuMaps() {
    std::vector<std::string> maps;
    EXPECT_TRUE(engine_.scenes().loadNow("Menu"));
    GameObject* cards = engine_.scene().find("Canvas/MapsPanel");
    if (!cards) return maps;
    for (GameObject* b : cards->transform().children())
      if (auto* button = b->getComponent<Button>())
        for (const PersistentCall& c : button->onClick.persistentCalls())
          if (c.operation == "LoadLevelEmptry") maps.push_back(c.argument.get<std::string>());
    return maps;
  }

  // Writes a scene file into the test's folder and adds it to the build list.
  std::string plant(const std::string& name, const std::string& body) {
    const std::filesystem::path file = testTempDir("planted") / (name + ".json");
    const int index = 40 + planted_++;
    std::ofstream(file) << "{\"name\": \"" << name << "\", \"build_index\": " << index << ", " << body << "}";
    engine_.scenes().addScene(SceneFileInfo{name, index, file.string()});
    return file.string();
  }
  int planted_ = 0;
};

TEST_F(MapSkeletonTest, EveryMapInheritsTheSkeletonAndRedefinesNoneOfIt) {
  const json skeleton = readBaseScene(kSkeleton);
  ASSERT_TRUE(skeleton.is_object()) << "no base scene \"" << kSkeleton << "\" in assets/templates";
  ASSERT_NE(engine_.templates().findBaseScene(kSkeleton), nullptr);
  std::set<std::string> skeletonRoots;
  for (const json& o : skeleton["objects"]) skeletonRoots.insert(o.value("name", ""));
  for (const char* shared : {"Sun", "Environment", "Player", "Weapons", "Services", "HUD", "SaveAndLoad", "CarCameraRig"})
    EXPECT_TRUE(skeletonRoots.count(shared)) << shared;
  std::vector<std::string> skeletonPaths;
  pathsOf(skeleton["objects"], "", skeletonPaths);

  const std::vector<std::string> maps = menuMaps();
  ASSERT_GE(maps.size(), 3u) << "the menu's map cards";
  for (const std::string& map : maps) {
    SCOPED_TRACE(map);
    const json file = readSceneFile(map);
    ASSERT_TRUE(file.is_object());
    EXPECT_EQ(file.value("inherits", ""), kSkeleton);
    // None of the skeleton written again in the map: no root of its name,
    // and the catalogue's categories only where the skeleton lists them.
    for (const json& o : file.value("objects", json::array())) {
      EXPECT_FALSE(skeletonRoots.count(o.value("name", o.value("template", "")))) << o.value("name", "");
      EXPECT_EQ(o.dump().find("\"child_category\""), std::string::npos) << "categories in " << o.value("name", "");
    }
    // What a map overrides is the skeleton's (its own objects it writes as it likes).
    for (const json& o : file.value("overrides", json::array())) {
      const std::string path = o.value("path", "");
      EXPECT_TRUE(skeletonRoots.count(path.substr(0, path.find('/')))) << path;
    }

    log_.clear();
    ASSERT_TRUE(engine_.scenes().loadNow(map));
    Scene& s = engine_.scene();
    EXPECT_TRUE(wiringWarnings(log_).empty()) << ::testing::PrintToString(wiringWarnings(log_));
    for (const std::string& path : skeletonPaths) EXPECT_NE(s.find(path), nullptr) << path;
    for (const std::string& root : skeletonRoots) {
      GameObject* o = s.find(root);
      ASSERT_NE(o, nullptr) << root;
      EXPECT_EQ(o->transform().parent(), nullptr) << root << " stands at the scene's top level";
    }
    // The wires that one map once lacked: the seat button, and the car
    // panel's touch buttons and key hints shown for the input mode.
    auto* sit = s.find("Services")->getComponent<SitdownHelper>();
    ASSERT_NE(sit, nullptr);
    EXPECT_EQ(sit->sit_button.get(), s.find("HUD/SitButton"));
    auto* modes = s.find("Services")->getComponent<TouchModeSwitch>();
    ASSERT_NE(modes, nullptr);
    EXPECT_TRUE(listsPath(modes->desktop_only, "HUD/CarPanel/DriveHints"));
    for (const char* button : {"Left", "Right", "Forward", "Back", "HandBrake"})
      EXPECT_TRUE(listsPath(modes->touch_drawn, std::string("HUD/CarPanel/") + button)) << button;
  }
}

TEST_F(MapSkeletonTest, AMapThatLeavesAWireOutIsToldWithItsFileAndTheField) {
  struct Case {
    const char* what;
    const char* name;
    std::string body;
    std::vector<std::string> lines;  // after the file's path
  };
  const std::string own = R"("objects": [{"name": "Map", "children": [{"name": "Ground"}]}])";
  const std::vector<Case> cases = {
      {"forgets the seat button", "ForgetsSeat",
       R"("inherits": "MapSkeleton", "overrides": [{"path": "Services", "component": "SitdownHelper", "fields": {"sit_button": null}}], )" + own,
       {" (inherited from map_skeleton.json): \"Services\" SitdownHelper.sit_button: required reference is not set"}},
      {"names a player that is not there", "NoSuchPlayer",
       R"("inherits": "MapSkeleton", "overrides": [{"path": "Services", "component": "GameManager", "fields": {"playerController": "Players"}}], )" + own,
       {": \"Services\" GameManager.playerController: reference \"Players\" not found",
        " (inherited from map_skeleton.json): \"Services\" GameManager.playerController: required reference is not set"}},
      {"writes its own services and forgets the skeleton", "NoSkeleton",
       R"("objects": [{"name": "Services", "components": [{"type": "SitdownHelper", "fields": {"player": "Services"}}]}])",
       {": \"Services\" SitdownHelper.car_camera: required reference is not set",
        ": \"Services\" SitdownHelper.sit_button: required reference is not set"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = plant(c.name, c.body);
    log_.clear();
    ASSERT_TRUE(engine_.scenes().loadNow(c.name));
    const std::vector<std::string> lines = wiringWarnings(log_);
    EXPECT_EQ(lines.size(), c.lines.size()) << ::testing::PrintToString(lines);
    for (const std::string& line : c.lines) EXPECT_TRUE(log_.contains(path + line)) << path + line;
    // Told, not refused: the map plays on with what it has.
    EXPECT_NE(engine_.scene().find("Services"), nullptr);
    frames(2);
  }
}

}  // namespace bw::test

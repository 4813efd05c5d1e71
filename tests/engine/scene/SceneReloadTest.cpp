// Reloading the active scene (the death panel's restart of a map): asked for
// in the middle of a frame, it takes effect once the frame is over and
// brings back the scene file as it is, with nothing of the scene it
// replaces.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "TempDir.h"
#include "engine/EngineFixture.h"
#include "engine/scene/SceneManager.h"

namespace bw::test {
namespace {

// What the lamps and the switch saw, in order, across scenes.
std::vector<std::string>& journal() {
  static std::vector<std::string> lines;
  return lines;
}

class Lamp : public Component {
  BW_COMPONENT(Lamp)
 public:
  int brightness = 0;
  void awake() override { journal().push_back("awake " + std::to_string(brightness)); }
  void onDestroy() override { journal().push_back("destroy " + std::to_string(brightness)); }
};
BW_REFLECT(Lamp, Component, field("brightness", &Lamp::brightness))

// Asks for the reload from its update when told to; its late update, later
// in the same frame, notes which lamps the scene still has.
class Switch : public Component {
  BW_COMPONENT(Switch)
 public:
  bool reloadNow = false;
  bool asked = false;
  void update() override {
    if (!reloadNow) return;
    reloadNow = false;
    asked = Engine::current().scenes().reloadScene();
  }
  void lateUpdate() override {
    if (asked) journal().push_back(std::string("late update, spare lamp ") + (scene().find("Spare") ? "there" : "gone"));
  }
};
BW_REFLECT(Switch, Component, field("reloadNow", &Switch::reloadNow))

}  // namespace

class SceneReload : public EngineTest {
 protected:
  SceneReload() {
    journal().clear();
    const auto dir = testTempDir("scene-reload");
    std::ofstream(dir / "Room.json") << R"({"name": "Room", "build_index": 2, "objects": [
        {"name": "Lamp", "components": [{"type": "Lamp", "fields": {"brightness": 5}}]},
        {"name": "Switch", "components": [{"type": "Switch"}]}]})";
    engine_.scenes().scanFolder(dir.string());
    EXPECT_TRUE(engine_.scenes().loadNow("Room"));
    frames(1);
  }
  Lamp* lamp() {
    GameObject* o = scene().find("Lamp");
    return o ? o->getComponent<Lamp>() : nullptr;
  }
};

TEST_F(SceneReload, TakesEffectAfterTheFrameAndReplacesTheWholeScene) {
  Ref<GameObject> oldLamp(scene().find("Lamp"));
  lamp()->brightness = 9;  // changed in play
  GameObject* spare = scene().createObject("Spare");
  spare->addComponent<Lamp>()->brightness = 7;
  journal().clear();

  scene().find("Switch")->getComponent<Switch>()->reloadNow = true;
  frames(1);
  // The frame ran to its end in the old scene; then the old scene went, every
  // component of it (in no set order), and the file's scene was built.
  ASSERT_EQ(journal().size(), 4u) << ::testing::PrintToString(journal());
  EXPECT_EQ(journal().front(), "late update, spare lamp there");
  EXPECT_EQ((std::multiset<std::string>{journal()[1], journal()[2]}),
            (std::multiset<std::string>{"destroy 9", "destroy 7"}));
  EXPECT_EQ(journal().back(), "awake 5");
  EXPECT_FALSE(engine_.scenes().hasPendingLoad());
  EXPECT_EQ(engine_.scenes().activeName(), "Room");
  EXPECT_FALSE(oldLamp) << "a handle into the old scene";
  EXPECT_EQ(scene().find("Spare"), nullptr) << "what play added";
  ASSERT_NE(lamp(), nullptr);
  EXPECT_EQ(lamp()->brightness, 5) << "what play changed";

  // The new scene plays on; a second reload works as the first.
  journal().clear();
  lamp()->brightness = 3;
  EXPECT_TRUE(engine_.scenes().reloadScene());
  EXPECT_TRUE(engine_.scenes().hasPendingLoad());
  EXPECT_EQ(lamp()->brightness, 3) << "nothing happens before the frame ends";
  frames(1);
  EXPECT_EQ(journal(), (std::vector<std::string>{"destroy 3", "awake 5"}));
}

TEST_F(SceneReload, TheLastRequestOfAFrameWins) {
  const auto dir = testTempDir("scene-reload");
  std::ofstream(dir / "Hall.json") << R"({"name": "Hall", "build_index": 3, "objects": [{"name": "Bench"}]})";
  engine_.scenes().scanFolder(dir.string());  // Room is known already: logged and kept

  ASSERT_TRUE(engine_.scenes().loadScene("Hall"));
  EXPECT_TRUE(engine_.scenes().reloadScene());
  frames(1);
  EXPECT_EQ(engine_.scenes().activeName(), "Room");
  EXPECT_NE(scene().find("Lamp"), nullptr);

  EXPECT_TRUE(engine_.scenes().reloadScene());
  ASSERT_TRUE(engine_.scenes().loadScene(3));
  frames(1);
  EXPECT_EQ(engine_.scenes().activeName(), "Hall");
  EXPECT_NE(scene().find("Bench"), nullptr);
}

// A scene made in code has no file to come back from: the request is refused
// with a log line, and the scene plays on.
TEST_F(SceneReload, AScenePutTogetherInCodeIsNotReloaded) {
  engine_.scenes().setActive(std::make_unique<Scene>("Workshop", 9));
  scene().createObject("Bench");
  log_.clear();
  EXPECT_FALSE(engine_.scenes().reloadScene());
  EXPECT_TRUE(log_.contains("\"Workshop\""));
  EXPECT_FALSE(engine_.scenes().hasPendingLoad());
  frames(1);
  EXPECT_EQ(engine_.scenes().activeName(), "Workshop");
  EXPECT_NE(scene().find("Bench"), nullptr);
}

}  // namespace bw::test

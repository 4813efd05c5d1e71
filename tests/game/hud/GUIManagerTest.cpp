// The HUD of a map scene: the spawn menu built from the catalogue, the tool
// menu and pause menu keys, the driving panel, saving and leaving.
#include "hud/GUIManager.h"

#include <sstream>

#include "../menus/MenusFixture.h"
#include "flow/GameManager.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Button.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "settings/Language.h"
#include "tools/ToolGun.h"
#include "undo/BackManager.h"

namespace bw::test {

namespace {

// Six containers C0..C5, the picture template and the HUD panels.
constexpr const char* kHud = R"(
  {"name": "HUD", "components": [{"type": "Canvas"}], "children": [
    {"name": "Play"}, {"name": "Extra"}, {"name": "Car", "active": false},
    {"name": "Tools", "active": false}, {"name": "PauseMenu", "active": false},
    {"name": "Picture", "components": [{"type": "RectTransform"}, {"type": "RawImage"}, {"type": "Button"}]},
    {"name": "C0"}, {"name": "C1"}, {"name": "C2"}, {"name": "C3"}, {"name": "C4"}, {"name": "C5"}, {"name": "C6"}]})";

// `counts[k][i]`: entries in sub-category i of category k; entry j of
// container c is template "T<c>_<j>" with texture "tex<c>_<j>".
std::string catalogue(const std::vector<std::vector<int>>& counts) {
  std::ostringstream out;
  out << "[";
  // The number runs on across categories and is not reset, so it matches the container names C0,
  // C1 and so on. With {{4, 4}, {4, 4}} the first sub-category of category 1 is container 2. An
  // empty sub-category still uses up a number.
  int container = 0;
  for (size_t k = 0; k < counts.size(); ++k) {
    out << (k ? "," : "") << R"({"name": "Cat)" << k << R"(", "child_category": [)";
    for (size_t i = 0; i < counts[k].size(); ++i, ++container) {
      out << (i ? "," : "") << R"({"name": "Sub", "parent": "HUD/C)" << container << R"(", "objects_test": [)";
      // "$T0_1" refers to the template that buildMap registers as "T0_1", and the texture name
      // follows the same pattern, so both functions must number entries alike.
      for (int j = 0; j < counts[k][i]; ++j)
        out << (j ? "," : "") << R"({"obj": "$T)" << container << "_" << j << R"(", "texture": "tex)" << container
            << "_" << j << "\"}";
      out << "]}";
    }
    out << "]}";
  }
  out << "]";
  return out.str();
}

}  // namespace

// Every test calls buildMap first, since that creates the scene and fills in `gui` and `game`. The
// tests then drive the HUD through keys or direct calls and compare the state of the panels.
class GUIManagerTest : public MenusTest {
 protected:
  GUIManagerTest() { engine_.scenes().addScene({"Menu", 1, ""}); }

  // Templates and textures for every entry of `counts`, then the scene.
  void buildMap(const std::vector<std::vector<int>>& counts, const std::string& extraObjects = "",
                const std::string& gameManagerFields = "") {
    // Counts in step with `container` in catalogue(). If the two drifted apart, the catalogue
    // would name templates and textures that were never registered.
    int container = 0;
    for (auto& cat : counts)
      for (int n : cat) {
        for (int j = 0; j < n; ++j) {
          std::string id = std::to_string(container) + "_" + std::to_string(j);
          engine_.templates().loadJson(
              json::parse(R"({"name": "T)" + id + R"(", "tag": "WeldObject", "layer": "Object",
                             "components": [{"type": "Rigidbody", "fields": {"mass": 5}}, {"type": "BoxCollider"}]})"),
              "test");
          // The texture library is a single shared instance, so a name added by an earlier test
          // may still be there. The check keeps the same name from being added twice.
          if (!TextureLibrary::instance().has("tex" + id))
            TextureLibrary::instance().add(std::make_shared<Texture>("tex" + id, 2, 2));
        }
        // Advances for an empty sub-category too, because catalogue() gives that one a container
        // as well.
        ++container;
      }
    // `extraObjects` is pasted in front of "Eye", so it must be empty or end with a comma.
    // `gameManagerFields` follows the back_manager field, so it must be empty or begin with a
    // comma. Anything else breaks the JSON. The managers sit together on "Services" and refer to
    // each other by that name.
    build(std::string("[") + kHud + "," + extraObjects + R"(
      {"name": "Eye", "position": [0, 50, 0]},
      {"name": "Services", "components": [
        {"type": "ScriptHelper", "fields": {"game_manager": "Services", "gui_manager": "Services",
                                            "platform_manager": "Services"}},
        {"type": "BackManager"}, {"type": "PlatformManager", "fields": {"control": 1}},
        {"type": "GameManager", "fields": {"back_manager": "Services")" + gameManagerFields + R"(}},
        {"type": "GUIManager", "fields": {"play_gui": ["HUD/Play"], "additional_gui": ["HUD/Extra"],
           "car_gui": "HUD/Car", "toolsMenu": "HUD/Tools", "pauseMenu": "HUD/PauseMenu",
           "rawImage": "HUD/Picture", "category": )" +
          catalogue(counts) + "}}]}]");
    gui = at("Services").getComponent<GUIManager>();
    game = at("Services").getComponent<GameManager>();
    frames(1);
  }

  // All keys go down before the frame runs, so a pair such as Q and Escape arrives in the same
  // frame. The release gets a frame of its own, which lets the next call with the same key count
  // as a new press. One call therefore takes two frames.
  void press(std::initializer_list<Key> keys) {
    for (Key k : keys) engine_.input().keyEvent(k, true);
    frames(1);
    for (Key k : keys) engine_.input().keyEvent(k, false);
    frames(1);
  }

  // "paused scale tools pause play extra car" as 0/1 and the time scale.
  std::string hud() {
    // Flags stream as 0 or 1, so an open tool menu reads "1 1 tools1 pause0 play0 extra1 car0".
    // One string compare then covers the whole state, and a mismatch shows which part differs.
    std::ostringstream s;
    s << game->pause << " " << engine_.time().timeScale() << " tools" << active("HUD/Tools") << " pause"
      << active("HUD/PauseMenu") << " play" << active("HUD/Play") << " extra" << active("HUD/Extra") << " car"
      << active("HUD/Car");
    return s.str();
  }

  // Both stay null until buildMap has run. The components belong to the scene, not to the fixture.
  GUIManager* gui = nullptr;
  GameManager* game = nullptr;
};

TEST_F(GUIManagerTest, BuildsOnePictureButtonPerEntryInItsContainerInEntryOrder) {
  // Three categories of two sub-categories of four, plus an empty
  // sub-category and a category without sub-categories.
  buildMap({{4, 4}, {4, 4}, {4, 4, 0}, {}});
  int total = 0;
  for (int c = 0; c < 7; ++c) {
    GameObject& container = at("HUD/C" + std::to_string(c));
    // C6 belongs to the empty third sub-category of category 2 and must stay without children. The
    // other six hold four each, which gives the total of 24.
    const int expected = c < 6 ? 4 : 0;
    // Has to be an ASSERT, because the loop below fetches children by index and must not run past
    // a short list.
    ASSERT_EQ(container.transform().childCount(), expected) << "container " << c;
    for (int j = 0; j < expected; ++j, ++total) {
      GameObject* picture = container.transform().child(j);
      auto* raw = picture->getComponent<RawImage>();
      ASSERT_NE(raw, nullptr);
      ASSERT_TRUE(raw->texture);
      EXPECT_EQ(raw->texture->name(), "tex" + std::to_string(c) + "_" + std::to_string(j));
      EXPECT_EQ(picture->name(), "Picture-T" + std::to_string(c) + "_" + std::to_string(j));
      Vec3 s = picture->transform().localScale();
      EXPECT_TRUE(s.x == 1 && s.y == 1 && s.z == 1);
    }
  }
  EXPECT_EQ(total, 24);
  // Each sub-category lists its buttons in `image`, in order.
  const Child_Category& sub = gui->category[1].child_category[0];
  ASSERT_EQ(sub.image.size(), 4u);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(sub.image[j].get(), at("HUD/C2").transform().child(j));
  EXPECT_TRUE(gui->category[2].child_category[2].image.empty());
}

TEST_F(GUIManagerTest, EachClickOnAPictureSpawnsOneMoreCloneNamedLikeItsTemplate) {
  buildMap({{2}});
  GameObject* picture = at("HUD/C0").transform().child(1);
  auto* button = picture->getComponent<Button>();
  ASSERT_NE(button, nullptr);
  // The click event is raised directly, so this test needs no UiSystem and no pointer position.
  button->onClick.invoke();
  button->onClick.invoke();
  int clones = 0;
  // Clones are expected at the root of the scene, and the name must equal the template's exactly,
  // with no suffix. Each match adds 1 to the sum.
  for (GameObject* root : scene().roots()) clones += root->name() == "T0_1";
  EXPECT_EQ(clones, 2);
  // Each spawn leaves its own entry in the undo history, so two clicks make two entries.
  EXPECT_EQ(at("Services").getComponent<BackManager>()->history().size(), 2u);
  EXPECT_EQ(at("HUD/C0").transform().childCount(), 2) << "the menu stays unchanged";
}

TEST_F(GUIManagerTest, ToolMenuAndPauseKeysFollowThePauseState) {
  buildMap({});
  struct Step {
    std::vector<Key> keys;  // pressed together in one frame; empty: ChangeController(Car)
    const char* expected;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // Q and Escape both set the pause flag, but only Escape stops the clock: "1 1" against "1 0".
  // Escape with the tool menu open clears the flag and leaves the menu showing (tools1), so the Q
  // after it pauses again instead of closing the menu.
  const Case cases[] = {
      {"Q then Q",
       {{{Key::Q}, "1 1 tools1 pause0 play0 extra1 car0"}, {{Key::Q}, "0 1 tools0 pause0 play1 extra1 car0"}}},
      {"Escape then Escape",
       {{{Key::Escape}, "1 0 tools0 pause1 play0 extra0 car0"},
        {{Key::Escape}, "0 1 tools0 pause0 play1 extra1 car0"}}},
      {"Escape while the tool menu is open, then Q",
       {{{Key::Q}, "1 1 tools1 pause0 play0 extra1 car0"},
        {{Key::Escape}, "0 1 tools1 pause0 play1 extra1 car0"},
        {{Key::Q}, "1 1 tools1 pause0 play0 extra1 car0"}}},
      {"Q and Escape in one frame", {{{Key::Q, Key::Escape}, "0 1 tools1 pause0 play1 extra1 car0"}}},
      // Seated, the tool menu stands in for the driving panel, which comes
      // back on closing; the on-foot panels stay hidden under the seat.
      {"tool menu while seated",
       {{{}, "0 1 tools0 pause0 play0 extra1 car1"},
        {{Key::Q}, "1 1 tools1 pause0 play0 extra1 car0"},
        {{Key::Q}, "0 1 tools0 pause0 play0 extra1 car1"}}},
      {"sitting down behind the pause menu",
       {{{Key::Escape}, "1 0 tools0 pause1 play0 extra0 car0"}, {{}, "1 0 tools0 pause1 play0 extra0 car1"},
        {{Key::Escape}, "0 1 tools0 pause0 play0 extra1 car1"}}},
  };
  for (const Case& c : cases) {
    // Back to the scene's start state.
    gui->ChangeController(GUIManager::Controller_Type::Player);
    game->pause = false;
    engine_.time().setTimeScale(1);
    for (const char* p : {"HUD/Play", "HUD/Extra"}) at(p).setActive(true);
    for (const char* p : {"HUD/Car", "HUD/Tools", "HUD/PauseMenu"}) at(p).setActive(false);
    for (const Step& s : c.steps) {
      if (s.keys.empty())
        gui->ChangeController(GUIManager::Controller_Type::Car);
      else if (s.keys.size() == 1)
        press({s.keys[0]});
      else
        press({s.keys[0], s.keys[1]});
      EXPECT_EQ(hud(), s.expected) << c.name;
    }
  }
}

TEST_F(GUIManagerTest, QDoesNothingWhilePausedWhetherOrNotTheSaveNameIsBeingTyped) {
  UiSystem ui;
  // The engine holds a pointer to this local object and outlives the test body, so the system is
  // taken out again at the end.
  engine_.addSystem(&ui);
  buildMap({}, R"({"name": "SaveName", "components": [{"type": "RectTransform"}, {"type": "Image"},
                                                     {"type": "InputField"}]},)");
  press({Key::Escape});
  const std::string paused = hud();
  auto* field = at("SaveName").getComponent<InputField>();
  field->activateInputField();
  // Without this check the next step could pass with no field focused, and would then say nothing
  // about typing.
  ASSERT_EQ(ui.focusedInputField(), field);
  press({Key::Q});
  EXPECT_EQ(hud(), paused) << "a Q typed into the field reaches only the field";
  field->deactivateInputField();
  // The same key again with the focus gone: now the pause state alone has to hold Q back.
  press({Key::Q});
  EXPECT_EQ(hud(), paused) << "Q must not restart the clock behind the pause menu";
  EXPECT_TRUE(game->pause);
  press({Key::Escape});
  EXPECT_FALSE(game->pause) << "Escape still resumes";
  engine_.removeSystem(&ui);
}

TEST_F(GUIManagerTest, StandingUpShowsTheOnFootPanelsAgain) {
  buildMap({});
  gui->ChangeController(GUIManager::Controller_Type::Car);
  EXPECT_EQ(gui->controller_type, GUIManager::Controller_Type::Car);
  // Goes through Car first, so the on-foot panel has really been hidden before it is expected
  // back.
  gui->ChangeController(GUIManager::Controller_Type::Player);
  EXPECT_EQ(gui->controller_type, GUIManager::Controller_Type::Player);
  EXPECT_TRUE(active("HUD/Play"));
  EXPECT_FALSE(active("HUD/Car"));
}

TEST_F(GUIManagerTest, SaveNeedsANonEmptyNameButAlwaysLogsAndNotifies) {
  buildMap({});
  gui->saveAndLoad.reset(&at("Eye"));  // carries no SaveAndLoad: an attempt is logged
  struct Case {
    bool setName;
    const char* name;
    bool attempted;
  };
  // The first case never sets a name, the second sets an empty one, and only "castle" leads to an
  // attempt. The name stays in `gui` between cases, so "castle" must come last: a case after it
  // that sets no name would still save.
  for (const Case& c : {Case{false, "", false}, Case{true, "", false}, Case{true, "castle", true}}) {
    // Cleared for each case, so a line from an earlier pass cannot satisfy the checks below.
    log_.clear();
    if (c.setName) gui->SetFileName(c.name);
    gui->Save();
    EXPECT_EQ(log_.contains("no SaveAndLoad"), c.attempted) << c.name;
    EXPECT_TRUE(log_.contains("host: native advertisement may be shown"));
  }
  EXPECT_EQ(gui->fileSaveName(), "castle");
  EXPECT_TRUE(log_.contains("castle"));
}

TEST_F(GUIManagerTest, ExitRestoresTheClockAndOpensTheMenu) {
  buildMap({});
  press({Key::Escape});
  // Proves that the clock was stopped, so the 1 expected after Exit is a real change and not the
  // starting value.
  ASSERT_EQ(engine_.time().timeScale(), 0);
  gui->Exit();
  EXPECT_EQ(engine_.time().timeScale(), 1);
  // Exit only requests the load. No frame runs after it, so the current scene is still in place
  // here.
  EXPECT_TRUE(engine_.scenes().hasPendingLoad());
}

TEST_F(GUIManagerTest, SetToolModeSetsTheToolGunsModeAndCaption) {
  buildMap({}, R"(
    {"name": "Gun", "components": [{"type": "ToolGun", "fields": {"tool_tips": "Tips"}}]},
    {"name": "Tips", "components": [{"type": "ToolTips", "fields": {"panel": "Tips/Panel", "main_name": "Tips/Panel/Caption"}}],
     "children": [{"name": "Panel", "children": [{"name": "Caption", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]}]},)",
           R"(, "toolGun": "Gun")");
  auto* gun = at("Gun").getComponent<ToolGun>();
  // Shows that the extra field resolved to this very component, so the mode read below is the one
  // SetToolMode changes.
  ASSERT_EQ(game->toolGun.get(), gun);
  // The caption depends on the language setting, so the setting is written before the mode is
  // chosen.
  engine_.prefs().setString(settings::language.key, "zh");
  gui->SetToolMode(4);
  EXPECT_EQ(gun->mode, ToolGun::Mode::Thruster);
  EXPECT_EQ(at("Tips/Panel/Caption").getComponent<Text>()->text, "推进器");
  gui->SetToolMode(1);
  EXPECT_EQ(gun->mode, ToolGun::Mode::Weld);
}

TEST_F(GUIManagerTest, SetToolModeWithoutAToolGunIsLogged) {
  buildMap({});
  // This map passes no toolGun field, so the call has nothing to set and must end in a log line.
  gui->SetToolMode(4);
  EXPECT_TRUE(log_.contains("SetToolMode: no tool gun"));
}

}  // namespace bw::test

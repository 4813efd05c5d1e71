// The settings panel's components on a small map: the sensitivity slider and
// its preference, the defaults, the gravity controls and the frame-rate
// readout.
#include <memory>
#include <string>

#include "game/GameTestFixture.h"
#include "engine/app/EngineSettings.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "player/PlayerControllerRigidbody.h"
#include "settings/CustomSettings.h"
#include "settings/FpsDisplay.h"
#include "settings/GameSettings.h"
#include "settings/SettingsMenu.h"
#include "widgets/DropDownMy.h"

namespace bw::test {

namespace {

// A player, and an inactive panel with the quality drop-down (six entries),
// the sensitivity slider (1 to 30, fractions) and its value text.
const char* kSettingsMap = R"({"objects": [
  {"name": "Player", "components": [{"type": "PlayerControllerRigidbody", "fields": {"camSpeed": 7}}]},
  {"name": "Settings", "components": [{"type": "SettingsMenu", "fields": {
      "dropdown_graphic": "Panel/Quality", "sensitivity_value": "Panel/Value",
      "sensitivity_slider": "Panel/Slider", "player_controller": "Player"}}]},
  {"name": "Panel", "active": false, "components": [{"type": "RectTransform"}], "children": [
    {"name": "Quality", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"},
      {"type": "DropDownMy", "fields": {"elements": ["L0", "L1", "L2", "L3", "L4", "L5"],
        "button": "Panel/Quality/List/Item0", "button_parent": "Panel/Quality/List",
        "scroll_rect": "Panel/Quality/List",
        "onValueChange": [{"target": "Settings", "component": "SettingsMenu", "operation": "SetQualityLevel"}]}}],
     "children": [{"name": "Label", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
       {"name": "List", "components": [{"type": "RectTransform"}], "children": [
         {"name": "Item0", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}],
          "children": [{"name": "Label", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
                       {"name": "Check", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]}]}]},
    {"name": "Slider", "components": [{"type": "RectTransform"}, {"type": "Slider", "fields": {
        "minValue": 1, "maxValue": 30, "wholeNumbers": false, "value": 7,
        "onValueChanged": [{"target": "Settings", "component": "SettingsMenu", "operation": "SetSensitivity"}]}}]},
    {"name": "Value", "components": [{"type": "RectTransform"}, {"type": "Text", "fields": {"text": "7"}}]}]}]})";

}  // namespace

// The menu, the player and the panel are wired by path in the map: the slider and the drop-down
// call SettingsMenu, which passes the value on to the player, the engine and the preferences. The
// helpers look their component up on each call, so they stay valid after restart() has replaced
// the scene.
class SettingsMenuTest : public GameTest {
 protected:
  SettingsMenuTest() { open(); }
  // The map's start: the menu's first frame, then the panel opened.
  void open() {
    build(kSettingsMap);
    // The panel is still inactive in this frame, so the menu has to fill in the slider, the text
    // and the drop-down of a hidden panel.
    frames(1);
    find("Panel").setActive(true);
    frames(1);
  }
  // A new run of the map with the same preferences.
  void restart() {
    // Only the scene is replaced. The preferences and the quality level belong to the engine and
    // carry over to the next run.
    engine_.scenes().setActive(std::make_unique<Scene>("Test", 2));
    open();
  }
  float camSpeed() { return comp<PlayerControllerRigidbody>("Player").camSpeed; }
  std::string shown() { return comp<Text>("Panel/Value").text; }
  Slider& slider() { return comp<Slider>("Panel/Slider"); }
  DropDownMy& quality() { return comp<DropDownMy>("Panel/Quality"); }
  Prefs& prefs() { return engine_.prefs(); }
};

// With nothing stored, the 7 set in the scene stays in force, and starting up must not write it to
// the preferences.
TEST_F(SettingsMenuTest, AFirstRunKeepsTheScenesSensitivityUntilTheSliderMoves) {
  EXPECT_FALSE(prefs().hasKey(settings::sensitivity.key));
  EXPECT_EQ(camSpeed(), 7);
  EXPECT_EQ(shown(), "7");
  EXPECT_EQ(slider().value(), 7);
}

// A slider that allows fractions: the whole number kept is the one shown,
// the one the player gets and the one the slider stands at.
TEST_F(SettingsMenuTest, TheSliderShowsGivesAndStoresTheWholeNumberItKeepsForTheNextRun) {
  // The slider's event calls SetSensitivity, which cuts 12.7 to 12 and hands the same 12 to the
  // text, the player, the preference and back to the slider.
  slider().setValue(12.7f);
  EXPECT_EQ(shown(), "12");
  EXPECT_FLOAT_EQ(camSpeed(), 12.0f);
  EXPECT_EQ(prefs().getInt(settings::sensitivity.key), 12);
  EXPECT_EQ(slider().value(), 12.0f);
  // Called directly, without the slider moving first, so the slider's 5 can only come from the
  // menu. 5.99 gives 5, where rounding would give 6.
  comp<SettingsMenu>("Settings").SetSensitivity(5.99f);
  EXPECT_EQ(shown(), "5") << "toward zero";
  EXPECT_FLOAT_EQ(camSpeed(), 5.0f);
  EXPECT_EQ(slider().value(), 5.0f);
  // Replaces the stored 5 by 12, a value that differs from the 7 in the map, so that the new run
  // shows where its value comes from.
  comp<SettingsMenu>("Settings").SetSensitivity(12.7f);

  restart();
  EXPECT_EQ(shown(), "12");
  EXPECT_EQ(slider().value(), 12);
  EXPECT_EQ(camSpeed(), 12);
}

TEST_F(SettingsMenuTest, AStoredValueEqualToTheSlidersLeavesThePlayerAsTheSceneSetIt) {
  prefs().setInt(settings::sensitivity.key, 7);
  restart();
  comp<PlayerControllerRigidbody>("Player").camSpeed = 3;  // no value change reaches the player
  EXPECT_EQ(camSpeed(), 3);
  EXPECT_EQ(shown(), "7");
}

TEST_F(SettingsMenuTest, TheDropDownOpensOnTheEnginesLevelAndAChoiceSetsIt) {
  // The level is set on the engine alone, with no preference stored, and the drop-down of the new
  // run has to pick it up from there.
  engine_.setQualityLevel(2);
  restart();
  EXPECT_EQ(quality().number, 2);
  EXPECT_EQ(comp<Text>("Panel/Quality/Label").text, "L2");
  EXPECT_EQ(engine_.qualityLevel(), 2);
  EXPECT_FALSE(prefs().hasKey(settings::quality.key)) << "showing the level in force is no choice";
  // SetNumber raises the change event that calls SetQualityLevel, so from here on it counts as a
  // choice and is stored.
  quality().SetNumber(5);
  EXPECT_EQ(engine_.qualityLevel(), 5);
  EXPECT_EQ(prefs().getInt(settings::quality.key, -1), 5) << "the choice is kept for the next start";
}

TEST_F(SettingsMenuTest, DefaultsSelectLevelFourEvenWhenShownAndStoreTen) {
  quality().SetNumber(4);
  engine_.setQualityLevel(1);  // the level moved elsewhere while the drop-down shows 4
  slider().setValue(25);
  // The drop-down already stands at 4, so choosing 4 again changes no number in it. The engine's
  // level must still go from 1 to 4, which a change event alone would not guarantee.
  comp<SettingsMenu>("Settings").DefaultSettings();
  EXPECT_EQ(engine_.qualityLevel(), 4);
  EXPECT_EQ(comp<Text>("Panel/Quality/Label").text, "L4");
  EXPECT_EQ(prefs().getInt(settings::sensitivity.key), 10);
  EXPECT_EQ(slider().value(), 10);
  EXPECT_EQ(camSpeed(), 10);
  EXPECT_EQ(shown(), "10");
}

TEST_F(SettingsMenuTest, ValuesThatAreNoSettingAreRefusedAndChangeNothing) {
  slider().setValue(12.5f);  // kept as 12
  SettingsMenu& menu = comp<SettingsMenu>("Settings");
  const int level = engine_.qualityLevel();
  // The valid levels run from 0 to kQualityLevels - 1, so these are the nearest values outside on
  // either side.
  for (int bad : {-1, Engine::kQualityLevels}) menu.SetQualityLevel(bad);
  EXPECT_EQ(engine_.qualityLevel(), level);
  menu.SetSensitivity(std::nanf(""));
  EXPECT_EQ(camSpeed(), 12.0f);
  EXPECT_EQ(shown(), "12");
  EXPECT_EQ(prefs().getInt(settings::sensitivity.key), 12);
  // One line for each refusal: two levels and one sensitivity.
  EXPECT_EQ(log_.count("SettingsMenu:"), 3);
}

class CustomSettingsTest : public GameTest {
 protected:
  CustomSettingsTest() {
    // Gravity belongs to the engine and outlasts a scene. Starting from an odd value shows that
    // the component sets all three axes itself when its map starts.
    engine_.setGravity({1, 2, 3});  // what an earlier map left
    build(R"({"objects": [{"name": "World", "components": [{"type": "CustomSettings"}]}]})");
    frames(1);
  }
  CustomSettings& settings() { return comp<CustomSettings>("World"); }
  // Holds the key for one frame and gives the release a frame of its own, so the game sees one
  // full press.
  void press(Key k) {
    engine_.input().keyEvent(k, true);
    frames(1);
    engine_.input().keyEvent(k, false);
    frames(1);
  }
};

TEST_F(CustomSettingsTest, EachControlSetsOneAxisAndXPushesSideways) {
  EXPECT_TRUE(near(engine_.gravity(), {0, -9.81f, 0}));
  struct Case {
    const char* what;
    void (*apply)(CustomSettings&);
    Vec3 gravity;
  };
  // The rows build on each other, so their order matters: z 4 keeps y at -9.81, y 0 keeps z at 4,
  // and x -20 keeps both. The last row is refused and leaves the gravity of the row before.
  const Case cases[] = {
      {"z 4", [](CustomSettings& s) { s.SetPhysicsZ(4); }, {0, -9.81f, 4}},
      {"y 0", [](CustomSettings& s) { s.SetPhysicsY(0); }, {0, 0, 4}},
      {"x -20", [](CustomSettings& s) { s.SetPhysicsX(-20); }, {-20, 0, 4}},
      {"y nan", [](CustomSettings& s) { s.SetPhysicsY(std::nanf("")); }, {-20, 0, 4}},
  };
  for (const Case& c : cases) {
    c.apply(settings());
    EXPECT_TRUE(near(engine_.gravity(), c.gravity)) << c.what;
  }
  // The key acts on x alone, taking it from -20 to 20 while y and z stay.
  press(Key::X);
  EXPECT_TRUE(near(engine_.gravity(), {20, 0, 4}));
  // The single line comes from the refused y value.
  EXPECT_EQ(log_.count("CustomSettings: gravity along y"), 1);
}

class FpsDisplayTest : public GameTest {
 protected:
  FpsDisplayTest() {
    build(R"({"objects": [{"name": "Fps", "components": [{"type": "RectTransform"},
        {"type": "Text", "fields": {"text": "-"}}, {"type": "FpsDisplay", "fields": {"interval": 0.5}}]}]})");
  }
  std::string text() { return comp<Text>("Fps").text; }
  // Cuts the text at the separator before the physics part, whose figures vary from run to run.
  // Without a separator, find() gives npos and the whole text is returned.
  std::string frameShown() { return text().substr(0, text().find(" \u00b7")); }
};

// A frame of 2 s is 0.5 frames per second and shows as 1, and 1/144 s is 6.94 ms and shows as 6.9.
// A frame time of 0 has no rate, so a dash stands in place of the division.
TEST_F(FpsDisplayTest, TheTextsRoundHalvesAwayFromZero) {
  struct Case {
    float dt;
    const char* text;
  };
  for (const Case& c : {Case{1 / 60.0f, "16.7 ms (60 fps)"}, Case{2, "2000.0 ms (1 fps)"},
                        Case{0.25f, "250.0 ms (4 fps)"}, Case{1 / 144.0f, "6.9 ms (144 fps)"}, Case{0, "0.0 ms (- fps)"}})
    EXPECT_EQ(FpsDisplay::frameText(c.dt), c.text) << c.dt;
  EXPECT_EQ(FpsDisplay::physicsText(2.06, 340), " \u00b7 physics 2.1 ms \u00b7 340 bodies");
  // A count of one takes the singular.
  EXPECT_EQ(FpsDisplay::physicsText(0, 1), " \u00b7 physics 0.0 ms \u00b7 1 body");
}

TEST_F(FpsDisplayTest, SettlesAtSixtyAndRefreshesOnlyEveryInterval) {
  frames(10, 1 / 60.0f);
  EXPECT_EQ(text(), "-");  // a sixth of a second: no refresh yet
  // Together with the first 10 this makes 300 frames, or 5 seconds, which is time for many
  // refreshes and for the average to settle at 1/60 s.
  frames(290, 1 / 60.0f);
  EXPECT_EQ(frameShown(), "16.7 ms (60 fps)");
  EXPECT_NE(text().find(" bodies"), std::string::npos) << text();
}

TEST_F(FpsDisplayTest, APauseFreezesTheTextAndTheAverage) {
  frames(300, 1 / 60.0f);
  const std::string before = text();
  engine_.time().setTimeScale(0);
  // Two seconds of frames, four times the interval, pass at time scale 0, and no refresh may come
  // from them.
  frames(120, 1 / 60.0f);
  EXPECT_EQ(text(), before);
  engine_.time().setTimeScale(1);
  // 30 frames make up the interval of 0.5 s; one more carries the total clearly past it, to about
  // 0.517 s.
  frames(31, 1 / 60.0f);  // the first refresh after the pause
  EXPECT_EQ(frameShown(), "16.7 ms (60 fps)");
}

}  // namespace bw::test

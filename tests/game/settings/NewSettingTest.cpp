// A setting added by one registration, here and nowhere else, reaches the
// preferences and both settings panels; the panels' template lays out the
// game's own settings with the registry's captions, and every key of the
// game's settings is written once in its sources.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>

#include "../menus/MenusFixture.h"
#include "TempDir.h"
#include "engine/app/EngineSettings.h"
#include "engine/prefs/Prefs.h"
#include "engine/prefs/Setting.h"
#include "engine/scene/TemplateStore.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "settings/GameSettings.h"
#include "settings/SettingsMenu.h"
#include "settings/SettingsPanel.h"

namespace bw::test {

namespace {

// The whole declaration of the new setting.
const Setting& kCameraShake = SettingRegistry::add(
    {.key = "CameraShake", .defaultValue = 35, .min = 0, .max = 80, .label = "Camera shake", .suffix = " %"});

// Reads the whole file as bytes, without newline translation. A file that cannot be opened gives
// an empty string, not an error.
std::string sourceText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

class NewSettingTest : public MenusTest {
 protected:
  NewSettingTest() : MenusTest(true) {}

  // The main menu as shipped, or a map's HUD, in a fresh scene.
  void buildMenu() {
    // A fresh scene replaces the one from the previous pass, so no objects of the other panel are
    // left to be found by path.
    engine_.scenes().setActive(std::make_unique<Scene>("Menu", 1));
    const json doc = json::parse(sourceText(std::filesystem::path(BRASSWICK_SOURCE_DIR) / "assets/scenes/Menu.json"));
    buildScene(scene(), doc, engine_.templates(), "Menu.json");
  }
  void buildHud() {
    engine_.scenes().setActive(std::make_unique<Scene>("Test", 7));
    build(R"([{"template": "HUD", "name": "HUD"}])");
  }
};

TEST_F(NewSettingTest, ItIsStoredWithItsDefaultAndHeldToItsRange) {
  EXPECT_EQ(SettingRegistry::find("CameraShake"), &kCameraShake);
  const auto path = testTempDir("new-setting") / "prefs.json";
  // A file left by an earlier run would hide the default, so the store starts out without one.
  std::filesystem::remove(path);
  Prefs prefs(path.string());
  EXPECT_EQ(kCameraShake.read(prefs), 35);
  // Storing the default writes it like any other value, although read() would return 35 without
  // it.
  EXPECT_EQ(kCameraShake.store(prefs, kCameraShake.read(prefs)), 35);
  // A second Prefs on the same path reads what is on disk while the first is still alive, so
  // store() has to write at once. The fallback of -1 lies outside the range and would show a
  // missing key.
  EXPECT_EQ(Prefs(path.string()).getInt("CameraShake", -1), 35) << "the default, kept";
  // store() returns the value it kept, not the one it was given: 120 is held to the maximum of 80,
  // and -1 below to the minimum of 0.
  EXPECT_EQ(kCameraShake.store(prefs, 120), 80);
  EXPECT_EQ(Prefs(path.string()).getInt("CameraShake", -1), 80);
  EXPECT_EQ(kCameraShake.store(prefs, -1), 0);
  EXPECT_EQ(Prefs(path.string()).getInt("CameraShake", -1), 0);
}

// Runs the same checks on both places that show the settings. Nothing in either scene's data
// mentions the new setting, so its row, caption, range and suffix have to come from the registry
// when the panel is set up.
TEST_F(NewSettingTest, BothPanelsShowItsRowAndItsSliderStoresWithinTheRange) {
  struct Case {
    const char* name;
    bool onMap;  // the HUD of a map, else the main menu
    const char* panel;
    const char* settings;
  };
  const Case cases[] = {{"main menu", false, "Canvas/SettingsPanel", "Settings"},
                        {"pause menu", true, "HUD/PauseMenu/SettingsPanel", "HUD/Settings"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The preferences outlive the scene, and the first pass ends with 80 stored. Without this the
    // second pass would not see the default.
    engine_.prefs().deleteKey("CameraShake");
    if (c.onMap)
      buildHud();
    else
      buildMenu();
    frames(1);
    // Taken while the panel is still closed and has not yet grown, as the base for the height
    // check below.
    const float height = at(c.panel).getComponent<RectTransform>()->sizeDelta.y;
    // In the HUD the settings panel is a child of the pause menu, so opening it would leave it
    // inactive in the hierarchy while its parent is off.
    if (c.onMap) at("HUD/PauseMenu").setActive(true);
    at(c.settings).getComponent<SettingsMenu>()->OpenPanel();
    frames(2);
    ASSERT_TRUE(at(c.panel).activeInHierarchy());
    const std::string row = std::string(c.panel) + "/CameraShake";
    EXPECT_EQ(at(row + "/Label").getComponent<Text>()->text, "Camera shake");
    EXPECT_EQ(at(row + "/Value").getComponent<Text>()->text, "35 %");
    Slider& slider = *at(row + "/Slider").getComponent<Slider>();
    EXPECT_EQ(slider.minValue, 0);
    EXPECT_EQ(slider.maxValue, 80);
    EXPECT_EQ(slider.value(), 35);
    EXPECT_EQ(at(c.panel).getComponent<RectTransform>()->sizeDelta.y, height + SettingsPanel::kRowStep)
        << "the panel grows by the row";
    // The slider was set to 35 to show the default. That must not pass for a choice by the player,
    // or the default would be frozen into the preferences by a mere look at the panel.
    EXPECT_FALSE(engine_.prefs().hasKey("CameraShake")) << "showing the default stores nothing";
    // The fraction is dropped on the way to the preference and the readout: 61.4 is stored as 61
    // and shown as "61 %".
    slider.setValue(61.4f);
    EXPECT_EQ(engine_.prefs().getInt("CameraShake", -1), 61);
    EXPECT_EQ(at(row + "/Value").getComponent<Text>()->text, "61 %");
    slider.setValue(500);
    EXPECT_EQ(engine_.prefs().getInt("CameraShake", -1), 80);
    // The settings the data lays out get no second row.
    for (const char* key : {"QualityLevel", "Sensitivity", "Language", "GamepadDeadZone"}) {
      // Counts the direct children named exactly like the key. Zero passes as well, since a
      // setting laid out in the data need not have a child of that name; the quality caption, for
      // one, is a child called QualityLabel.
      int rows = 0;
      for (const GameObject* child : at(c.panel).transform().children()) rows += child->name() == key;
      EXPECT_LE(rows, 1) << key;
    }
  }
}

TEST_F(NewSettingTest, ThePanelTemplateLaysOutTheGamesSettingsWithTheRegistrysCaptions) {
  GameObject* panel = engine_.templates().find("SettingsPanel");
  ASSERT_NE(panel, nullptr);
  const auto* layout = panel->getComponent<SettingsPanel>();
  ASSERT_NE(layout, nullptr);
  // Says where in the template each setting's caption sits, relative to the panel. A setting newly
  // laid out in the template needs an entry here, or the size check and the lookup in the loop
  // fail.
  const std::map<std::string, std::string> captions = {{settings::quality.key, "QualityLabel"},
                                                       {settings::sensitivity.key, "Sensitivity/Label"},
                                                       {settings::language.key, "Language/LanguageLabel"},
                                                       {settings::deadZone.key, "DeadZone/Label"}};
  EXPECT_EQ(layout->laid_out.size(), captions.size());
  // laid_out holds the keys for which the template brings its own controls. Each has to be a
  // registered setting, and its caption in the data has to match the registry's label, as the two
  // are written separately.
  for (const std::string& key : layout->laid_out) {
    const Setting* setting = SettingRegistry::find(key);
    ASSERT_NE(setting, nullptr) << key << " is laid out but not declared";
    ASSERT_TRUE(captions.count(key)) << key;
    GameObject* caption = panel->transform().find(captions.at(key));
    ASSERT_NE(caption, nullptr) << key;
    EXPECT_EQ(caption->getComponent<Text>()->text, setting->label) << key;
  }
  // The dead-zone slider stands at the default before the stored value is shown.
  const Slider* deadZone = panel->transform().find("DeadZone/Slider")->getComponent<Slider>();
  EXPECT_EQ(deadZone->value(), settings::deadZone.defaultValue);
  EXPECT_EQ(panel->transform().find("DeadZone/Value")->getComponent<Text>()->text,
            std::to_string(settings::deadZone.defaultValue) + settings::deadZone.suffix);
}

// Reads the sources as plain text and counts each key in double quotes, so that code elsewhere has
// to go through the declared setting. A quoted key in a source comment counts too.
TEST(SettingKeys, EveryGameSettingsKeyIsWrittenOnceInTheSources) {
  std::map<std::string, int> count;
  for (const Setting& s : SettingRegistry::all())
    if (std::string(s.key) != kCameraShake.key) count[s.key] = 0;
  // Guards against an empty registry, with which the loops below would pass without checking
  // anything.
  ASSERT_GE(count.size(), 5u);
  const std::filesystem::path src = std::filesystem::path(BRASSWICK_SOURCE_DIR) / "src";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
    const auto ext = entry.path().extension();
    if (ext != ".h" && ext != ".cpp") continue;
    const std::string text = sourceText(entry.path());
    // A caption may read like its key ("Sensitivity"): that is no copy of the key.
    const std::string caption = ".label = ";
    // Each hit adds one unless the text right before it is the label prefix. With .key =
    // "Sensitivity", .label = "Sensitivity" the first hit adds 1 and the second 0. The test for at
    // below the prefix length comes first, since the unsigned subtraction would wrap for a hit
    // near the start of the file.
    for (auto& [key, n] : count)
      for (size_t at = text.find("\"" + key + "\""); at != std::string::npos; at = text.find("\"" + key + "\"", at + 1))
        n += at < caption.size() || text.compare(at - caption.size(), caption.size(), caption) != 0;
  }
  for (const auto& [key, n] : count) EXPECT_EQ(n, 1) << "\"" << key << "\" in src/";
}

}  // namespace bw::test

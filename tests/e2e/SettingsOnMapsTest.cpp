// The frame-rate readout and the weapons' sway on the maps, through the real
// program.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "ProgramRun.h"

namespace bw::e2e {
namespace {

using nlohmann::json;

// The key is looked up after contains(), because the const operator[] of json must not be asked
// for an absent key. Without a text the result is an empty string, which the pattern in the first
// check below cannot match.
std::string readout(const json& dump) {
  const json& text = fieldsAt(dump, "HUD/FrameReadout", "Text");
  return text.contains("text") ? text["text"].get<std::string>() : "";
}

// The parameter is a scene name. It goes both to --scene and into the work directory's name, so
// the two maps do not write their dumps over each other.
class MapReadout : public ::testing::TestWithParam<const char*> {};

TEST_P(MapReadout, SettlesAtSixtyFramesAndStandsStillWhilePaused) {
  auto dir = workDir(std::string("readout-") + GetParam());
  RunResult run = runProgram(dir,
                             "wait 300\n"
                             "dump running.json\n"
                             "key press Escape\n"
                             "wait 5\n"
                             "dump paused.json\n"
                             "wait 90\n"
                             "dump still-paused.json\n"
                             "quit\n",
                             std::string("--scene ") + GetParam() + " --dt 0.0166667 --frames 2000");
  ASSERT_EQ(run.status, 0) << run.log;
  const json running = readJson(dir / "running.json"), paused = readJson(dir / "paused.json"),
             still = readJson(dir / "still-paused.json");
  // A dump that did not parse comes back as a discarded json value, so the test stops here instead
  // of looking up fields in it.
  ASSERT_FALSE(running.is_discarded() || paused.is_discarded() || still.is_discarded());
  const std::string text = readout(running);
  // regex_match must cover the whole text, so extra words fail too. Frame time and rate are
  // spelled out because --dt fixes them; the physics time and the number of bodies vary, so any
  // digits pass, and a count of one may read "body".
  EXPECT_TRUE(std::regex_match(text, std::regex("16\\.7 ms \\(60 fps\\) \u00b7 physics [0-9]+\\.[0-9] ms \u00b7 "
                                                "[0-9]+ bod(y|ies)")))
      << text;
  ASSERT_TRUE(activeAt(paused, "HUD/PauseMenu"));
  // The paused text must stay the same for 90 frames. It holds rounded numbers, so a small change
  // could go unseen; the component's own timer and deltaTime are therefore compared below for
  // exact equality.
  EXPECT_EQ(readout(still), readout(paused));
  const json& a = fieldsAt(paused, "HUD/FrameReadout", "FpsDisplay");
  const json& b = fieldsAt(still, "HUD/FrameReadout", "FpsDisplay");
  ASSERT_TRUE(a.contains("timer") && a.contains("deltaTime"));
  EXPECT_EQ(a["timer"], b["timer"]);
  EXPECT_EQ(a["deltaTime"], b["deltaTime"]);
}

// Each value makes its own test, numbered /0 for Sandbox and /1 for Town in the test names.
// Another map is covered by adding its name here.
INSTANTIATE_TEST_SUITE_P(Maps, MapReadout, ::testing::Values("Sandbox", "Town"));

// Three large mouse moves, one frame apart, drive the sway to its limit. SmoothCamera's factor is
// already at the limit, while the rig's position is allowed to be anywhere between 2 mm and 3 cm
// off its rest place. After 240 frames without mouse movement it must be back.
TEST(WeaponSway, AFastTurnPushesTheWeaponsAgainstItByNoMoreThanThreeCentimetres) {
  auto dir = workDir("weapon-sway");
  RunResult run = runProgram(dir,
                             "wait 60\n"
                             "dump rest.json\n"
                             "mouse move 4000 0\nwait 1\nmouse move 4000 0\nwait 1\nmouse move 4000 0\nwait 1\n"
                             "dump turning.json\n"
                             "wait 240\n"
                             "dump back.json\n"
                             "quit\n",
                             "--scene Sandbox --frames 2000");
  ASSERT_EQ(run.status, 0) << run.log;
  const json rest = readJson(dir / "rest.json"), turning = readJson(dir / "turning.json"),
             back = readJson(dir / "back.json");
  const json* rig = objectAt(turning, "Player/Camera/Weapons");
  ASSERT_NE(rig, nullptr);
  const json& sway = fieldsAt(turning, "Player/Camera/Weapons", "SmoothCamera");
  EXPECT_NEAR(sway["factor"][0].get<double>(), -0.03, 1e-6);  // a turn right pushes left, to the bound
  // The rig has a resting place of its own within the camera, so the sway is the difference from
  // the dump taken before the turn, not the raw local x.
  const double x = (*rig)["local_position"][0].get<double>() -
                   (*objectAt(rest, "Player/Camera/Weapons"))["local_position"][0].get<double>();
  EXPECT_LT(x, -0.002);
  // The rig may reach the 3 cm bound but not pass it, so an easing that overshoots fails here.
  EXPECT_GE(x, -0.03);
  EXPECT_NEAR((*objectAt(back, "Player/Camera/Weapons"))["local_position"][0].get<double>(),
              (*objectAt(rest, "Player/Camera/Weapons"))["local_position"][0].get<double>(), 1e-4);
}


// Into the map's pause menu and its settings panel.
constexpr const char* kOpenSettings =
    "wait 30\n"
    "key press Escape\n"
    "wait 2\n"
    "click HUD/PauseMenu/SettingsButton\n"
    "wait 2\n";
// The path ends with a slash, so a control's name is appended directly, as in "Sensitivity/Value".
constexpr const char* kPanel = "HUD/PauseMenu/SettingsPanel/";

std::string textAt(const json& dump, const std::string& path) {
  const json& t = fieldsAt(dump, path, "Text");
  return t.contains("text") ? t["text"].get<std::string>() : "<none>";
}
// The json value converts to double implicitly; if it is not a number the conversion throws, and
// the test fails.
double camSpeed(const json& dump) { return fieldsAt(dump, "Player", "PlayerControllerRigidbody")["camSpeed"]; }
// The program keeps its preferences in the run's work directory, so a second run in the same
// directory starts with what the first one stored.
json storedPrefs(const std::filesystem::path& dir) { return readJson(dir / "prefs.json"); }

// The sensitivity is a whole number: the one shown is the one the player
// gets and the one kept, and a restart shows it again.
TEST(SettingsPanel, TheSliderShowsGivesAndStoresTheWholeNumberItKeepsAndARestartShowsIt) {
  // Both runs below use this one directory. A fresh directory for the second would lose the stored
  // 12 that the restart is meant to show.
  auto dir = workDir("settings-sensitivity");
  // Two ways in are tried: the slider itself with 18.21, then the settings method with 12.7. The
  // second value tells truncation from rounding, since 12.7 must become 12 and not 13; 18.21 would
  // give 18 either way.
  RunResult run = runProgram(dir,
                             std::string(kOpenSettings) + "call " + kPanel +
                                 "Sensitivity/Slider Slider.SetValue 18.21\n"
                                 "wait 2\n"
                                 "dump moved.json\n"
                                 "call HUD/Settings SettingsMenu.SetSensitivity 12.7\n"
                                 "wait 2\n"
                                 "dump called.json\n"
                                 "quit\n",
                             "--scene Sandbox --frames 2000");
  ASSERT_EQ(run.status, 0) << run.log;
  const json moved = readJson(dir / "moved.json"), called = readJson(dir / "called.json");
  ASSERT_FALSE(moved.is_discarded());
  EXPECT_EQ(textAt(moved, std::string(kPanel) + "Sensitivity/Value"), "18");
  EXPECT_EQ(camSpeed(moved), 18.0);
  // The slider's own value is 18.0, not the 18.21 it was given, so handle, label and camera speed
  // agree.
  EXPECT_EQ(fieldsAt(moved, std::string(kPanel) + "Sensitivity/Slider", "Slider")["value"], 18.0);
  // Called with a fraction (a slider that allows them, a script): truncated, as kept.
  EXPECT_EQ(textAt(called, std::string(kPanel) + "Sensitivity/Value"), "12");
  EXPECT_EQ(camSpeed(called), 12.0);
  EXPECT_EQ(fieldsAt(called, std::string(kPanel) + "Sensitivity/Slider", "Slider")["value"], 12.0);
  const std::string prefs = readFile(dir / "prefs.json");
  // An absent key reads as 0 and so fails against 12, with the file's text printed.
  EXPECT_EQ(storedPrefs(dir).value("Sensitivity", 0), 12) << prefs;

  // Nothing is set in this run; it just opens the panel, so the 12 it shows comes from the stored
  // preferences.
  RunResult again = runProgram(dir, std::string(kOpenSettings) + "dump restarted.json\nquit\n",
                               "--scene Sandbox --frames 2000");
  ASSERT_EQ(again.status, 0) << again.log;
  const json restarted = readJson(dir / "restarted.json");
  EXPECT_EQ(textAt(restarted, std::string(kPanel) + "Sensitivity/Value"), "12");
  EXPECT_EQ(fieldsAt(restarted, std::string(kPanel) + "Sensitivity/Slider", "Slider")["value"], 12.0);
  EXPECT_EQ(camSpeed(restarted), 12.0);
}

// One run walks through the controls in order, and each dump depends on the steps before it.
// Quality is put on Low and the sensitivity on 25 before Defaults is clicked, so the values found
// afterwards show that the button changed both.
TEST(SettingsPanel, QualityDefaultsAndGravityControlsReachTheGame) {
  auto dir = workDir("settings-controls");
  // Adjacent string literals are joined before any + is applied, and the leading std::string makes
  // each + append to a string. A + between two bare literals would not compile, which matters when
  // steps are added or reordered.
  RunResult run = runProgram(dir,
                             std::string(kOpenSettings) + "click " + kPanel + "Quality\nwait 2\n" +
                                 "dump list.json\n"
                                 "click " + kPanel + "Quality/List/Item1\nwait 2\n" +
                                 "dump low.json\n"
                                 "call " + kPanel + "Sensitivity/Slider Slider.SetValue 25\nwait 1\n" +
                                 "click " + kPanel + "Defaults\nwait 2\n" +
                                 "dump defaults.json\n"
                                 "call " + kPanel + "GravityY/Slider Slider.SetValue 0\nwait 1\n" +
                                 "dump weightless.json\n"
                                 "key press Escape\nwait 2\n"
                                 "key press X\nwait 2\n"
                                 "dump sideways.json\n"
                                 "quit\n",
                             "--scene Sandbox --frames 2000");
  ASSERT_EQ(run.status, 0) << run.log;
  const json list = readJson(dir / "list.json"), low = readJson(dir / "low.json"),
             defaults = readJson(dir / "defaults.json"), weightless = readJson(dir / "weightless.json"),
             sideways = readJson(dir / "sideways.json");
  ASSERT_FALSE(list.is_discarded() || low.is_discarded() || defaults.is_discarded() || weightless.is_discarded() ||
               sideways.is_discarded());
  // The six levels, in index order, under the current one.
  EXPECT_EQ(textAt(list, std::string(kPanel) + "Quality/Label"), "High");
  // The position in this array is the level's index: Item1, clicked above, must be "Low", and
  // Item3 is the "High" the panel started with.
  const char* names[] = {"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
  for (int i = 0; i < 6; ++i) {
    const std::string entry = std::string(kPanel) + "Quality/List/" + (i ? "Item" + std::to_string(i) : "Item0");
    EXPECT_EQ(textAt(list, entry + "/Label"), names[i]) << i;
  }
  EXPECT_TRUE(activeAt(list, std::string(kPanel) + "Quality/List"));
  EXPECT_EQ(textAt(low, std::string(kPanel) + "Quality/Label"), "Low");
  // Choosing an entry also folds the list away; no further click is in the script.
  EXPECT_FALSE(activeAt(low, std::string(kPanel) + "Quality/List"));

  // The default is index 4, "Very High", which differs from the "High" shown when the panel was
  // first opened.
  EXPECT_EQ(textAt(defaults, std::string(kPanel) + "Quality/Label"), "Very High");
  EXPECT_EQ(textAt(defaults, std::string(kPanel) + "Sensitivity/Value"), "10");
  EXPECT_EQ(camSpeed(defaults), 10.0);
  EXPECT_EQ(fieldsAt(defaults, std::string(kPanel) + "Sensitivity/Slider", "Slider")["value"], 10.0);

  // Json arrays are compared element by element and exactly. The script moved just the y slider to
  // 0, so x and z must have been 0 already.
  EXPECT_EQ(weightless["gravity"], json::array({0.0, 0.0, 0.0}));
  // X sets x to 20, and y stays at the 0 the slider gave it.
  EXPECT_EQ(sideways["gravity"], json::array({20.0, 0.0, 0.0}));
  // The raw text is searched, so this relies on the file having one space after the colon as well
  // as on the number.
  EXPECT_NE(readFile(dir / "prefs.json").find("\"Sensitivity\": 10"), std::string::npos) << readFile(dir / "prefs.json");
}


// The same offset is checked before and after a walk: 2 to the negative x side, 3 further along z,
// and level with the player. With the player at x 5, z 10, the drone belongs at x 3, z 13, each
// within 0.01. The 60 frames after W is released give both time to come to rest.
TEST(TownDrone, KeepsItsSideAndForwardOffsetFromTheWalkingPlayerAtThePlayersHeight) {
  auto dir = workDir("town-drone");
  RunResult run = runProgram(dir, "wait 30\ndump start.json\nkey down W\nwait 120\nkey up W\nwait 60\ndump walked.json\nquit\n",
                             "--scene Town --frames 2000");
  ASSERT_EQ(run.status, 0) << run.log;
  const json start = readJson(dir / "start.json"), walked = readJson(dir / "walked.json");
  for (const json* dump : {&start, &walked}) {
    const json* drone = objectAt(*dump, "Drone");
    const json* player = objectAt(*dump, "Player");
    ASSERT_TRUE(drone && player);
    const json &d = (*drone)["position"], &p = (*player)["position"];
    EXPECT_NEAR(d[0].get<double>() - p[0].get<double>(), -2, 0.01);
    EXPECT_NEAR(d[1].get<double>(), p[1].get<double>(), 0.01);
    EXPECT_NEAR(d[2].get<double>() - p[2].get<double>(), 3, 0.01);
  }
  // The player must really have walked more than 3 along z; otherwise a drone that never moves
  // would pass the offset checks too.
  EXPECT_GT((*objectAt(walked, "Player"))["position"][2].get<double>() -
                (*objectAt(start, "Player"))["position"][2].get<double>(),
            3);
}


// The first run has no --scene and works in the main menu; the second starts straight on Sandbox.
// They are separate processes, so the sensitivity can pass from one to the other just through what
// is kept in the shared directory.
TEST(MainMenuSettings, ASensitivitySetInTheMenuReachesThePlayerOnTheMap) {
  auto dir = workDir("menu-settings");
  RunResult run = runProgram(dir,
                             "wait 3\n"
                             "click Canvas/MainPanel/Settings\n"
                             "wait 2\n"
                             "call Canvas/SettingsPanel/Sensitivity/Slider Slider.SetValue 12.21\n"
                             "wait 2\n"
                             "dump menu.json\n"
                             "click Canvas/SettingsPanel/Back\n"
                             "wait 2\n"
                             "dump closed.json\n"
                             "quit\n",
                             "--frames 2000");
  ASSERT_EQ(run.status, 0) << run.log;
  const json menu = readJson(dir / "menu.json"), closed = readJson(dir / "closed.json");
  // The menu's slider keeps whole numbers as the map's does: 12.21 becomes 12.
  EXPECT_EQ(textAt(menu, "Canvas/SettingsPanel/Sensitivity/Value"), "12");
  EXPECT_TRUE(activeAt(menu, "Canvas/SettingsPanel"));
  EXPECT_FALSE(activeAt(closed, "Canvas/SettingsPanel"));

  RunResult map = runProgram(dir, std::string(kOpenSettings) + "dump map.json\nquit\n", "--scene Sandbox --frames 2000");
  ASSERT_EQ(map.status, 0) << map.log;
  const json onMap = readJson(dir / "map.json");
  EXPECT_EQ(textAt(onMap, std::string(kPanel) + "Sensitivity/Value"), "12");
  EXPECT_EQ(camSpeed(onMap), 12.0);
}

}  // namespace
namespace {

// The gravity controls show the world's gravity however it was set: after
// X the x slider stands at 20 and its value says so, in its unit.
TEST(SettingsPanel, TheGravitySlidersShowTheWorldsGravityAfterX) {
  auto dir = workDir("settings-gravity-x");
  // substr(8) cuts the leading "wait 30\n", which is eight characters, so the menu opens 3 frames
  // after X. If the first line of kOpenSettings changes length, this number must change with it.
  RunResult run = runProgram(dir,
                             "wait 20\nkey press X\nwait 3\n" + std::string(kOpenSettings).substr(8) +
                                 "dump opened.json\n"
                                 "call " + kPanel + "GravityZ/Slider Slider.SetValue 3.25\nwait 2\n"
                                 "dump moved.json\nquit\n",
                             "--scene Sandbox --frames 2000");
  ASSERT_EQ(run.status, 0) << run.log;
  const json opened = readJson(dir / "opened.json"), moved = readJson(dir / "moved.json");
  EXPECT_NEAR(opened["gravity"][0].get<double>(), 20.0, 1e-6);
  EXPECT_EQ(fieldsAt(opened, std::string(kPanel) + "GravityX/Slider", "Slider")["value"], 20.0);
  EXPECT_EQ(textAt(opened, std::string(kPanel) + "GravityX/Value"), "20.0 m/s²");
  // X replaces the x part alone: y still shows the ordinary downward pull.
  EXPECT_EQ(textAt(opened, std::string(kPanel) + "GravityY/Value"), "-9.8 m/s²");
  EXPECT_NEAR(moved["gravity"][2].get<double>(), 3.25, 1e-6);
  // The world gets the full 3.25 while the label rounds to one decimal. 3.25 lies exactly halfway
  // and is exact in binary, so rounding half to even, as printf does, shows 3.2 and not 3.3.
  EXPECT_EQ(textAt(moved, std::string(kPanel) + "GravityZ/Value"), "3.2 m/s²");
  EXPECT_EQ(textAt(moved, std::string(kPanel) + "GravityX/Value"), "20.0 m/s²");
}

// Escape closes the main menu's settings panel, as it leaves the other pages.
TEST(MainMenuSettings, EscapeClosesTheSettingsPanel) {
  auto dir = workDir("menu-settings-escape");
  RunResult run = runProgram(dir,
                             "wait 3\nclick Canvas/MainPanel/Settings\nwait 2\ndump open.json\n"
                             "key press Escape\nwait 2\ndump closed.json\nquit\n",
                             "--frames 2000");
  ASSERT_EQ(run.status, 0) << run.log;
  const json open = readJson(dir / "open.json"), closed = readJson(dir / "closed.json");
  EXPECT_TRUE(activeAt(open, "Canvas/SettingsPanel"));
  EXPECT_FALSE(activeAt(closed, "Canvas/SettingsPanel"));
  // Escape goes back one page and leaves the main panel showing.
  EXPECT_TRUE(activeAt(closed, "Canvas/MainPanel"));
}

// The catalogue's search field stands over the pages' top right corner: on
// the Settings and Keys pages, which are no catalogue, it is hidden (it
// covered the dynamite column and its delay).
TEST(ToolMenuSearch, TheSearchFieldIsHiddenOnTheSettingsAndKeysPages) {
  auto dir = workDir("tool-menu-search-hidden");
  // The pages are visited in one run: catalogue, settings, keys, then a catalogue tab again. The
  // last step checks that the field returns, and is not just switched off for good by the first
  // page that hides it.
  RunResult run = runProgram(dir,
                             "wait 20\nkey press Q\nwait 3\ndump catalogue.json\n"
                             "click HUD/ToolMenu/Tabs/Parameters\nwait 3\ndump settings.json\n"
                             "click HUD/ToolMenu/Controls\nwait 3\ndump keys.json\n"
                             "click HUD/ToolMenu/Tabs/Props\nwait 3\ndump props.json\nquit\n",
                             "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  const json catalogue = readJson(dir / "catalogue.json"), settings = readJson(dir / "settings.json"),
             keys = readJson(dir / "keys.json"), props = readJson(dir / "props.json");
  EXPECT_TRUE(activeAt(catalogue, "HUD/ToolMenu/Search"));
  // The page must really be open before the field's absence means anything; a click that missed
  // would otherwise be judged on the wrong page. The tab that is clicked and the page it opens are
  // different objects, under Tabs and under Catalogue.
  ASSERT_TRUE(activeAt(settings, "HUD/ToolMenu/Catalogue/Parameters"));
  EXPECT_FALSE(activeAt(settings, "HUD/ToolMenu/Search"));
  ASSERT_TRUE(activeAt(keys, "HUD/ToolMenu/Catalogue/Controls"));
  EXPECT_FALSE(activeAt(keys, "HUD/ToolMenu/Search"));
  EXPECT_TRUE(activeAt(props, "HUD/ToolMenu/Search"));
}

}  // namespace

}  // namespace bw::e2e

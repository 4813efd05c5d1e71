// The pause menu of the real program on the Sandbox map: the keys behind it
// (undo, redo, the weapon switch, gravity, from the keyboard and the
// gamepad) change nothing, its name field takes the typing, Save says on
// screen what it did, and leaving the map gives the menu its gravity back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ProgramRun.h"

namespace bw::e2e {
namespace {

using nlohmann::json;

int builtCount(const json& dump) {
  int n = 0;
  for (const auto& o : dump["objects"]) n += o["layer"] == "Object" && o["parent"].is_null();
  return n;
}

size_t historySize(const json& dump) { return fieldsOf(dump, "BackManager")["back_storage"].size(); }

bool nameFieldFocused(const json& dump) {
  return fieldsAt(dump, "HUD/PauseMenu/Box/SaveName", "InputField").value("isFocused", false);
}

// Two blocks spawned, the pause menu opened; then every key that acts on
// the world or the hand, with the name field focused (as the menu opens)
// and again after a click on the menu's title has ended the edit.
TEST(PauseMenu, KeysBehindItChangeNothing) {
  auto dir = workDir("pause_keys");
  const std::string keys =
      "key press Z\nwait 2\n"
      "key down LeftShift\nkey press Z\nwait 2\nkey up LeftShift\nwait 1\n"
      "key down LeftControl\nkey press Y\nwait 2\nkey up LeftControl\nwait 1\n"
      "key press Y\nwait 2\n"
      "key press X\nwait 2\n"
      "pad press back\nwait 2\n";
  // Y, the left shoulder's tap: three weapon switches in all, so that any
  // that acted leaves another weapon in hand.
  const std::string tap = "pad press leftshoulder\nwait 3\n";
  const std::string script = "pad connect\n"
                             "wait 30\n"
                             "call Services GameManager.Buld Block_1x1\n"
                             "wait 10\n"
                             "call Services GameManager.Buld Block_1x1\n"
                             "wait 30\n"
                             "dump built.json\n"
                             "key press Escape\n"
                             "wait 3\n"
                             "dump opened.json\n" +
                             keys +
                             "click HUD/PauseMenu/Box/Title\n"
                             "wait 3\n"
                             "dump unfocused.json\n" +
                             keys + tap +
                             "key press Escape\n"
                             "wait 10\n"
                             "dump after.json\n"
                             // The same keys on the running map do act: Z takes back a block.
                             "key press Z\n"
                             "wait 5\n"
                             "dump running.json\n"
                             "quit\n";
  RunResult run = runProgram(dir, script, "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  const json built = readJson(dir / "built.json"), opened = readJson(dir / "opened.json"),
             unfocused = readJson(dir / "unfocused.json"), after = readJson(dir / "after.json"),
             running = readJson(dir / "running.json");
  ASSERT_EQ(builtCount(built), 2);
  ASSERT_EQ(historySize(built), 2u);
  EXPECT_TRUE(activeAt(opened, "HUD/PauseMenu"));
  EXPECT_TRUE(nameFieldFocused(opened)) << "the pause menu opens with the save name ready for typing";
  EXPECT_FALSE(nameFieldFocused(unfocused));

  EXPECT_EQ(builtCount(after), 2) << "no block taken back behind the pause menu";
  EXPECT_EQ(historySize(after), 2u);
  EXPECT_EQ(fieldsOf(after, "WeaponManager")["numberWeapon"], fieldsOf(built, "WeaponManager")["numberWeapon"])
      << "no weapon switch behind the pause menu";
  EXPECT_EQ(after["gravity"], built["gravity"]) << "no gravity change behind the pause menu";
  EXPECT_FALSE(activeAt(after, "HUD/PauseMenu"));
  EXPECT_EQ(builtCount(running), 1) << "Z still takes back on the running map";
}

std::string saveStatus(const json& dump) { return textAt(dump, "HUD/PauseMenu/Box/SaveStatus"); }

// Save without a name, with a name, with a refused name and onto a folder
// that cannot be written: each time the pause menu says what happened.
TEST(PauseMenu, SavingSaysSoOnScreen) {
  auto dir = workDir("pause_save");
  const std::string script =
      "wait 30\n"
      "call Services GameManager.Buld Block_1x1\n"
      "wait 30\n"
      "key press Escape\n"
      "wait 3\n"
      "dump opened.json\n"
      "click HUD/PauseMenu/Box/Save\n"
      "wait 3\n"
      "dump nameless.json\n"
      "call HUD/PauseMenu/Box/SaveName InputField.SetText castle\n"
      "click HUD/PauseMenu/Box/Save\n"
      "wait 3\n"
      "dump saved.json\n"
      "screenshot saved.png\n"
      "call HUD/PauseMenu/Box/SaveName InputField.SetText a/b\n"
      "click HUD/PauseMenu/Box/Save\n"
      "wait 3\n"
      "dump refused.json\n"
      "call HUD/PauseMenu/Box/SaveName InputField.SetText blocked\n"
      "click HUD/PauseMenu/Box/Save\n"
      "wait 3\n"
      "dump blocked.json\n"
      "key press Escape\n"
      "wait 3\n"
      "key press Escape\n"
      "wait 3\n"
      "dump reopened.json\n"
      "quit\n";
  std::filesystem::create_directories(dir / "Assets/SavePc/blocked.xml/inside");  // a folder where the file would go
  RunResult run = runProgram(dir, script, "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  EXPECT_EQ(saveStatus(readJson(dir / "opened.json")), "");
  EXPECT_EQ(saveStatus(readJson(dir / "nameless.json")), "Not saved: type a name first");
  EXPECT_EQ(saveStatus(readJson(dir / "saved.json")), "Saved castle");
  EXPECT_TRUE(std::filesystem::exists(dir / "Assets/SavePc/castle.xml"));
  EXPECT_EQ(saveStatus(readJson(dir / "refused.json")), "Not saved: the name holds a directory separator");
  const std::string blocked = saveStatus(readJson(dir / "blocked.json"));
  EXPECT_EQ(blocked, "Not saved: the file could not be written (Is a directory)");
  EXPECT_EQ(saveStatus(readJson(dir / "reopened.json")), "") << "a new pause starts without the old message";
}

// X on Sandbox turns gravity sideways; leaving for the menu restores it, so
// the menu's display props stay where they stand.
TEST(PauseMenu, LeavingTheMapResetsGravity) {
  auto dir = workDir("pause_gravity");
  const std::string script =
      "wait 30\n"
      "key press X\n"
      "wait 5\n"
      "dump map.json\n"
      "key press Escape\n"
      "wait 3\n"
      "click HUD/PauseMenu/Box/Exit\n"
      "wait 5\n"
      "dump menu_start.json\n"
      "wait 150\n"
      "dump menu_later.json\n"
      "quit\n";
  RunResult run = runProgram(dir, script, "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  const json map = readJson(dir / "map.json"), start = readJson(dir / "menu_start.json"),
             later = readJson(dir / "menu_later.json");
  ASSERT_EQ(map["gravity"][0], 20) << "X turned gravity sideways on the map";
  ASSERT_EQ(later["scene"], "Menu");
  EXPECT_NEAR(later["gravity"][0].get<double>(), 0, 1e-6) << later["gravity"];
  EXPECT_NEAR(later["gravity"][1].get<double>(), -9.81, 1e-4) << later["gravity"];
  EXPECT_NEAR(later["gravity"][2].get<double>(), 0, 1e-6) << later["gravity"];
  int props = 0;
  for (const auto& o : later["objects"]) {
    if (!component(o, "Rigidbody")) continue;
    const json* before = objectAt(start, o["path"]);
    if (!before) continue;
    ++props;
    const double dx = o["position"][0].get<double>() - (*before)["position"][0].get<double>();
    const double dz = o["position"][2].get<double>() - (*before)["position"][2].get<double>();
    EXPECT_LT(std::hypot(dx, dz), 0.2) << o["path"] << " slid sideways";
  }
  EXPECT_GT(props, 0) << "the menu has display props";
}

}  // namespace
}  // namespace bw::e2e

// The guns through the real program on the Sandbox map, driven the desktop
// way: Y switches weapons, the tool menu's mode sets the caption, the left
// mouse button fires through the action panel, K shows the keypad and the
// digit keys press its keys.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ProgramRun.h"

namespace bw::e2e {
namespace {

using nlohmann::json;


TEST(GunsOnSandbox, SwitchCaptionFireAndKeypadFromTheKeyboardAndMouse) {
  auto dir = workDir("guns");
  const std::string script =
      "wait 5\n"
      "dump start.json\n"
      "key press Y\n"
      "wait 3\n"
      "call Services GUIManager.SetToolMode 2\n"
      "wait 2\n"
      "dump toolgun.json\n"
      "mouse move 0 284\n"  // look up at the sky (40 degrees)
      "wait 30\n"
      "mouse click Left\n"
      "wait 3\n"
      "key press Y\n"
      "wait 3\n"
      "dump back.json\n"
      "key press K\n"
      "wait 2\n"
      "key down 3\n"
      "wait 3\n"
      "dump keyheld.json\n"
      "key up 3\n"
      "wait 2\n"
      "dump keyup.json\n"
      "quit\n";
  RunResult run = runProgram(dir, script, "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  json start = readJson(dir / "start.json");
  json toolgun = readJson(dir / "toolgun.json");
  json back = readJson(dir / "back.json");
  json keyheld = readJson(dir / "keyheld.json");
  json keyup = readJson(dir / "keyup.json");
  for (const json* d : {&start, &toolgun, &back, &keyheld, &keyup}) ASSERT_FALSE(d->is_discarded());

  // The rig hangs in the view, with the gravity gun in hand.
  FoundComponent rig = findComponent(start, "WeaponManager");
  ASSERT_NE(rig.object, nullptr);
  EXPECT_EQ((*rig.object)["path"], "Player/Camera/Weapons");
  const json* gravity = objectAt(start, "Player/Camera/Weapons/GravityGun");
  const json* camera = objectAt(start, "Player/Camera");
  ASSERT_NE(gravity, nullptr);
  ASSERT_NE(camera, nullptr);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR((*gravity)["position"][i].get<double>(), (*camera)["position"][i].get<double>(), 1e-4)
        << "the gun aims from the crosshair";
    EXPECT_NEAR((*gravity)["euler"][i].get<double>(), (*camera)["euler"][i].get<double>(), 1e-3);
  }
  EXPECT_EQ((*gravity)["active"], true);
  const json* caption = objectAt(start, "HUD/ToolTips/Panel");
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ((*caption)["active"], false);

  // Y: the tool gun, its caption shown with the delete tool's name.
  EXPECT_EQ(fieldsOf(toolgun, "WeaponManager")["numberWeapon"], 1);
  EXPECT_EQ(fieldsOf(toolgun, "RightPanel")["mode"], 1);
  EXPECT_EQ(fieldsOf(toolgun, "ToolGun")["mode"], 2);
  EXPECT_EQ((*objectAt(toolgun, "HUD/ToolTips/Panel"))["active"], true);
  const json* text = objectAt(toolgun, "HUD/ToolTips/Panel/Caption");
  ASSERT_NE(text, nullptr);
  bool shown = false;
  for (const auto& c : (*text)["components"])
    if (c["type"] == "Text") shown = c["fields"]["text"] == "Delete";
  EXPECT_TRUE(shown) << "the delete tool's caption";

  // The left button fired the tool gun at the sky: a shot at nothing.
  size_t shot = run.log.find("GetObject");
  ASSERT_NE(shot, std::string::npos);
  EXPECT_NE(run.log.find("return", shot), std::string::npos);

  // Y again: back to the gravity gun, the caption hidden.
  EXPECT_EQ(fieldsOf(back, "WeaponManager")["numberWeapon"], 0);
  EXPECT_EQ(fieldsOf(back, "RightPanel")["mode"], 0);
  EXPECT_EQ((*objectAt(back, "HUD/ToolTips/Panel"))["active"], false);

  // K shows the keypad; digit 3 holds its key 3 until let go.
  EXPECT_EQ(fieldsOf(keyheld, "KeyButton")["active"], true);
  EXPECT_EQ(fieldsOf(keyheld, "KeyButton")["buttons_down"][3], true);
  EXPECT_EQ(fieldsOf(keyup, "KeyButton")["buttons_down"][3], false);
}

// A catalogue block spawned in front of the player: the gravity gun in
// building mode takes it under the carry anchor, the right button freezes it
// where it is, and the tool gun's delete tool removes it.
TEST(GunsOnSandbox, CatalogueBlockIsCarriedFrozenAndDeleted) {
  auto dir = workDir("guns-block");
  const std::string script =
      "wait 30\n"
      "call Services GameManager.Buld Block_1x1\n"
      "wait 90\n"
      "mouse move 0 -178\n"  // look down at it (25 degrees)
      "call Player/Camera/Weapons/GravityGun GraviPushka.ChangeMode\n"
      "wait 5\n"
      "mouse click Left\n"
      "wait 10\n"
      "dump held.json\n"
      "mouse click Right\n"
      "wait 10\n"
      "dump frozen.json\n"
      "key press Y\n"
      "wait 3\n"
      "call Services GUIManager.SetToolMode 2\n"
      "wait 2\n"
      "mouse click Left\n"
      "wait 3\n"
      "dump deleted.json\n"
      "quit\n";
  RunResult run = runProgram(dir, script, "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  json held = readJson(dir / "held.json");
  json frozen = readJson(dir / "frozen.json");
  json deleted = readJson(dir / "deleted.json");
  for (const json* d : {&held, &frozen, &deleted}) ASSERT_FALSE(d->is_discarded());

  auto kinematic = [](const json& object) {
    const json* body = component(object, "Rigidbody");
    return body ? (*body)["fields"]["is_kinematic"] : json();
  };
  const json* carried = objectAt(held, "BuldingTranform/Block_1x1");
  ASSERT_NE(carried, nullptr) << "the block hangs under the carry anchor";
  EXPECT_EQ(kinematic(*carried), true);

  const json* still = objectAt(frozen, "Block_1x1");
  ASSERT_NE(still, nullptr) << "frozen: a root again";
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR((*still)["position"][i].get<double>(), (*carried)["position"][i].get<double>(), 0.5);
  EXPECT_EQ(kinematic(*still), true);

  EXPECT_EQ(objectAt(deleted, "Block_1x1"), nullptr) << "the delete tool removed it";
}

// Holding the plus button for 30 frames carries the block 3 m farther; Y
// while holding keeps the gravity gun; in gravity mode a drop during a swing
// of the view throws the block.
TEST(GunsOnSandbox, PlusCarriesFartherYKeepsTheGunAndASwingThrows) {
  const std::string take =
      "wait 30\n"
      "call Services GameManager.Buld Block_1x1\n"
      "wait 90\n"
      "mouse move 0 -178\n";  // 25 degrees down
  // First run: where the plus button stands while something is held.
  auto probe = workDir("guns-plus-probe");
  RunResult first = runProgram(probe,
                               take + "call Player/Camera/Weapons/GravityGun GraviPushka.ChangeMode\n"
                                      "wait 5\nmouse click Left\nwait 10\ndump held.json\nquit\n",
                               "--scene Sandbox");
  ASSERT_EQ(first.status, 0) << first.log;
  json held = readJson(probe / "held.json");
  ASSERT_FALSE(held.is_discarded());
  const json* plus = objectAt(held, "HUD/PlayPanel/ActionPanel/Holding/Plus");
  ASSERT_NE(plus, nullptr);
  ASSERT_EQ((*plus)["active"], true) << "the plus button shows while holding";
  std::string at = std::to_string((*plus)["position"][0].get<double>()) + " " +
                   std::to_string((*plus)["position"][1].get<double>());

  auto dir = workDir("guns-plus");
  RunResult run = runProgram(dir,
                             take + "call Player/Camera/Weapons/GravityGun GraviPushka.ChangeMode\n"
                                    "wait 5\nmouse click Left\nwait 10\ndump near.json\n"
                                    "key press Y\nwait 3\ndump afterY.json\n"
                                    "pointer down " + at + " 5\nwait 30\npointer up " + at + " 5\n"
                                    "wait 20\ndump far.json\n"
                                    // Drop, back to gravity mode, take it again and swing.
                                    "mouse click Left\nwait 30\n"
                                    "mouse move 0 100\n"  // it lies 5.7 m off now: look 14 degrees higher
                                    "call Player/Camera/Weapons/GravityGun GraviPushka.ChangeMode\n"
                                    "wait 20\nmouse click Left\nwait 10\ndump regrab.json\n"
                                    "mouse move 107 0\nwait 1\nmouse move 107 0\nwait 1\nmouse move 107 0\n"  // 15 degrees a frame
                                    "mouse click Left\nwait 2\ndump thrown.json\nquit\n",
                             "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  json nearDump = readJson(dir / "near.json"), afterY = readJson(dir / "afterY.json");
  json farDump = readJson(dir / "far.json"), thrown = readJson(dir / "thrown.json");
  for (const json* d : {&nearDump, &afterY, &farDump, &thrown}) ASSERT_FALSE(d->is_discarded());

  EXPECT_EQ(fieldsOf(afterY, "WeaponManager")["numberWeapon"], 0) << "Y with a held object does nothing";
  ASSERT_NE(objectAt(afterY, "BuldingTranform/Block_1x1"), nullptr);

  float nearDistance = fieldsOf(nearDump, "GraviPushka")["distance"].get<float>();
  float farDistance = fieldsOf(farDump, "GraviPushka")["distance"].get<float>();
  EXPECT_NEAR(farDistance - nearDistance, 3.0f, 0.11f) << "0.1 m a frame for 30 frames";
  const json* camera = objectAt(farDump, "Player/Camera");
  const json* block = objectAt(farDump, "BuldingTranform/Block_1x1");
  ASSERT_NE(block, nullptr);
  double dx = (*block)["position"][0].get<double>() - (*camera)["position"][0].get<double>();
  double dy = (*block)["position"][1].get<double>() - (*camera)["position"][1].get<double>();
  double dz = (*block)["position"][2].get<double>() - (*camera)["position"][2].get<double>();
  EXPECT_GT(std::sqrt(dx * dx + dy * dy + dz * dz), nearDistance + 2.5) << "the block itself went farther";

  json regrab = readJson(dir / "regrab.json");
  EXPECT_EQ(fieldsOf(regrab, "GraviPushka")["take"], true) << "taken again in gravity mode";
  const json* loose = objectAt(thrown, "Block_1x1");
  ASSERT_NE(loose, nullptr) << "dropped: a root";
  const json* body = component(*loose, "Rigidbody");
  ASSERT_NE(body, nullptr);
  const json& v = (*body)["fields"]["velocity"];
  double speed = std::sqrt(v[0].get<double>() * v[0].get<double>() + v[2].get<double>() * v[2].get<double>());
  EXPECT_GT(speed, 1.0) << "the swing throws it sideways";
}

}  // namespace
// A pick forced onto what is not buildable (the player, the map) by a
// script: the tool gun neither welds it nor copies it, and the block it was
// aimed with stays a free object.
TEST(GunsOnSandbox, TheToolGunTakesOnlyBuildableObjects) {
  auto dir = workDir("guns-refusals");
  const std::string script =
      "wait 30\n"
      "mouse move 0 -300\n"
      "wait 5\n"
      "call Services GameManager.Buld Block_1x1\n"
      "wait 60\n"
      "key press Y\n"
      "wait 3\n"
      "call Services GUIManager.SetToolMode 1\n"
      "set Player/Camera/Weapons/ToolGun ToolGun.currentWeld \"Player\"\n"
      "wait 2\n"
      "mouse click Left\n"
      "wait 3\n"
      "set Player/Camera/Weapons/ToolGun ToolGun.currentWeld \"Map\"\n"
      "wait 2\n"
      "mouse click Left\n"
      "wait 3\n"
      "call Services GUIManager.SetToolMode 3\n"
      "set Player/Camera/Weapons/ToolGun ToolGun.currentDuplicate \"Player\"\n"
      "wait 2\n"
      "mouse click Left\n"
      "wait 3\n"
      "key press Z\n"
      "wait 3\n"
      "dump after.json\n"
      "quit\n";
  RunResult run = runProgram(dir, script, "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  json after = readJson(dir / "after.json");
  ASSERT_FALSE(after.is_discarded());
  EXPECT_NE(run.log.find("\"Player\" is not a buildable object; nothing welded"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("\"Map\" is not a buildable object; nothing welded"), std::string::npos) << run.log;
  const json* player = objectAt(after, "Player");
  ASSERT_NE(player, nullptr) << "the player is still a root";
  EXPECT_NE(component(*player, "Rigidbody"), nullptr);
  const json* map = objectAt(after, "Map");
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(component(*map, "Rigidbody"), nullptr) << "the map did not become a body";
  size_t players = 0;
  for (const auto& o : after["objects"]) players += o["name"] == "Player" ? 1 : 0;
  EXPECT_EQ(players, 1u) << "the player was not copied";
  // Z took back the only record there was, the spawn.
  EXPECT_EQ(objectAt(after, "Block_1x1"), nullptr);
  EXPECT_EQ(fieldsOf(after, "BackManager")["back_storage"].size(), 0u);
}

}  // namespace bw::e2e

// A gamepad through the real program, as SDL's virtual joystick: it is
// plugged in, walks the player, looks, switches the weapon with a shoulder
// tap, fires the tool gun with the right trigger, and is unplugged mid-walk.
#include <gtest/gtest.h>

#include "ProgramRun.h"

namespace bw::e2e {
namespace {

using nlohmann::json;

V3 playerAt(const json& dump) { return vec((*objectAt(dump, "Player"))["position"]); }
double pitchOf(const json& dump) { return (*objectAt(dump, "Player/Camera"))["euler"][0].get<double>(); }

}  // namespace

TEST(Gamepad, AVirtualPadWalksLooksSwitchesTheWeaponFiresAndLetsGoWhenUnplugged) {
  auto dir = workDir("gamepad");
  const std::string script =
      "wait 30\n"
      "pad connect\nwait 3\n"
      "dump plugged.json\n"
      // Look down with the right stick, at where the block will stand.
      "pad stick right 0 -1\nwait 20\npad stick right 0 0\nwait 2\n"
      "dump looked.json\n"
      "call Services GameManager.Buld Block_1x1\nwait 60\n"
      // A tap of the left shoulder switches to the tool gun.
      "pad press leftshoulder\nwait 3\n"
      "call Services GUIManager.SetToolMode 2\nwait 3\n"
      "dump aimed.json\n"
      "pad trigger right 1\nwait 3\npad trigger right 0\nwait 5\n"
      "dump fired.json\n"
      // Walk forward with the left stick, then pull the plug while walking.
      "pad stick right 0 1\nwait 20\npad stick right 0 0\n"
      "pad stick left 0 1\nwait 60\n"
      "dump walking.json\n"
      "pad disconnect\nwait 40\n"
      "dump unplugged.json\nwait 30\ndump later.json\nquit\n";
  RunResult run = runProgram(dir, script, "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  json plugged = readJson(dir / "plugged.json"), looked = readJson(dir / "looked.json"),
       aimed = readJson(dir / "aimed.json"), fired = readJson(dir / "fired.json"),
       walking = readJson(dir / "walking.json"), unplugged = readJson(dir / "unplugged.json"),
       later = readJson(dir / "later.json");
  for (const json* d : {&plugged, &looked, &aimed, &fired, &walking, &unplugged, &later})
    ASSERT_FALSE(d->is_discarded());

  EXPECT_NE(run.log.find("gamepad connected: "), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("gamepad disconnected"), std::string::npos) << run.log;
  EXPECT_GT(pitchOf(looked) - pitchOf(plugged), 10.0) << "the right stick looks down";

  EXPECT_EQ(fieldsOf(aimed, "WeaponManager")["numberWeapon"], 1) << "the shoulder tap took the tool gun";
  ASSERT_NE(objectAt(aimed, "Block_1x1"), nullptr);
  EXPECT_EQ(objectAt(fired, "Block_1x1"), nullptr) << "the right trigger fired the delete tool";

  const V3 walked = playerAt(walking) - playerAt(fired);
  EXPECT_GT(std::hypot(walked.x, walked.z), 2.0) << "the left stick walks";
  EXPECT_LT(len(playerAt(later) - playerAt(unplugged)), 0.05) << "unplugged, the player stops";
}

}  // namespace bw::e2e

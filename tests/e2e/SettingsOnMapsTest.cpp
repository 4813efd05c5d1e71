// The frame-rate readout and the weapons' sway on the maps, through the real
// program.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "ProgramRun.h"

namespace bw::e2e {
namespace {

using nlohmann::json;

bool activeAt(const json& dump, const std::string& path) {
  const json* o = objectAt(dump, path);
  return o && (*o)["active"] == true;
}

std::string readout(const json& dump) {
  const json& text = fieldsAt(dump, "HUD/FrameReadout", "Text");
  return text.contains("text") ? text["text"].get<std::string>() : "";
}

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
  ASSERT_FALSE(running.is_discarded() || paused.is_discarded() || still.is_discarded());
  const std::string text = readout(running);
  EXPECT_TRUE(std::regex_match(text, std::regex("16\\.7 ms \\(60 fps\\) \u00b7 physics [0-9]+\\.[0-9] ms \u00b7 "
                                                "[0-9]+ bod(y|ies)")))
      << text;
  ASSERT_TRUE(activeAt(paused, "HUD/PauseMenu"));
  EXPECT_EQ(readout(still), readout(paused));
  const json& a = fieldsAt(paused, "HUD/FrameReadout", "FpsDisplay");
  const json& b = fieldsAt(still, "HUD/FrameReadout", "FpsDisplay");
  ASSERT_TRUE(a.contains("timer") && a.contains("deltaTime"));
  EXPECT_EQ(a["timer"], b["timer"]);
  EXPECT_EQ(a["deltaTime"], b["deltaTime"]);
}

INSTANTIATE_TEST_SUITE_P(Maps, MapReadout, ::testing::Values("Sandbox", "Town"));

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
  const double x = (*rig)["local_position"][0].get<double>() -
                   (*objectAt(rest, "Player/Camera/Weapons"))["local_position"][0].get<double>();
  EXPECT_LT(x, -0.002);
  EXPECT_GE(x, -0.03);
  EXPECT_NEAR((*objectAt(back, "Player/Camera/Weapons"))["local_position"][0].get<double>(),
              (*objectAt(rest, "Player/Camera/Weapons"))["local_position"][0].get<double>(), 1e-4);
}

}  // namespace
}  // namespace bw::e2e

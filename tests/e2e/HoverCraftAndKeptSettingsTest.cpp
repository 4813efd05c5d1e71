// Hover-ball crafts through the real program on Sandbox: a pushed craft
// comes to rest by the air resistance its balls were given on the tool
// menu's Settings page (0 lets it drift as it always did), saves keep each
// ball's resistance and older saves without one take the default; and the
// page's placement settings outlive a map change and the program.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "ProgramRun.h"

namespace bw::e2e {
namespace {

using nlohmann::json;

const json* bodyAt(const json& dump, const std::string& path) {
  const json* o = objectAt(dump, path);
  return o ? component(*o, "Rigidbody") : nullptr;
}

double speedAt(const json& dump, const std::string& path) {
  const json* b = bodyAt(dump, path);
  return b ? vec((*b)["fields"]["velocity"]).length() : NAN;
}

// Across the ground: a ball's own vertical speed is the height control's
// (it leans on the joint to hold the group up), not motion.
double groundSpeedAt(const json& dump, const std::string& path) {
  const json* b = bodyAt(dump, path);
  if (!b) return NAN;
  V3 v = vec((*b)["fields"]["velocity"]);
  return std::hypot(v.x, v.z);
}

V3 positionAt(const json& dump, const std::string& path) {
  const json* o = objectAt(dump, path);
  return o ? vec((*o)["position"]) : V3{NAN, NAN, NAN};
}

const char* kParameters = "HUD/ToolMenu/Catalogue/Parameters/";

// Two boxes, each with a hover ball on top: A's placed with the page's
// default air resistance, B's after the page's control was set to `bDrag`.
// Both are lifted 2 m clear of the ground (key 4 for a second), then pushed
// to 9 m/s along z, and watched for 15 s.
std::string pushedCrafts(const std::string& bDrag) {
  return std::string(
             "wait 30\n"
             "call Services GameManager.Buld Block_1x1\n"  // A at (0, 0.5, 3)
             "wait 20\n"
             "key down D\nwait 30\nkey up D\nwait 40\n"
             "call Services GameManager.Buld Block_2x1\n"  // B at (2.5, 0.5, 3)
             "wait 60\n"
             "key press Y\nwait 3\n"
             "call Services GUIManager.SetToolMode 5\n") +
         look(15.8, -39.4) + "mouse click Left\nwait 5\n" +  // A's top, from 2.5 m to its right
         "call " + kParameters + "HoverDrag/Slider Slider.SetValue " + bDrag + "\n" + look(19.8, 0) +
         "mouse click Left\nwait 5\n"
         "dump placed.json\n"
         "key press K\nwait 2\nkey down 4\nwait 60\nkey up 4\nwait 60\n"
         "set Block_1x1 Rigidbody.velocity [0, 0, 9]\n"
         "set Block_1x1/HoverBall Rigidbody.velocity [0, 0, 9]\n"
         "set Block_2x1 Rigidbody.velocity [0, 0, 9]\n"
         "set Block_2x1/HoverBall Rigidbody.velocity [0, 0, 9]\n"
         "wait 2\n"
         "dump pushed.json\n"
         "wait 900\n"
         "dump later.json\n"
         "call Services GUIManager.SetFileName crafts\n"
         "call Services GUIManager.Save\n"
         "wait 2\n"
         "quit\n";
}

TEST(HoverCraft, APushedCraftComesToRestWithinFifteenSecondsAndZeroResistanceDriftsOn) {
  auto dir = workDir("hover-rest");
  RunResult run = runProgram(dir, pushedCrafts("0"), "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  json placed = readJson(dir / "placed.json"), pushed = readJson(dir / "pushed.json"),
       later = readJson(dir / "later.json");
  for (const json* d : {&placed, &pushed, &later}) ASSERT_FALSE(d->is_discarded());

  const json& a = fieldsAt(placed, "Block_1x1/HoverBall", "HoverBall");
  const json& b = fieldsAt(placed, "Block_2x1/HoverBall", "HoverBall");
  ASSERT_FALSE(a.empty()) << "a ball on A";
  ASSERT_FALSE(b.empty()) << "a ball on B";
  EXPECT_NEAR(a["air_resistance"].get<double>(), 0.5, 1e-6) << "the page's default";
  EXPECT_EQ(b["air_resistance"], 0) << "copied from the page when placed";

  // Both were on their way at 9 m/s, well clear of the ground.
  for (const char* craft : {"Block_1x1", "Block_2x1"}) {
    EXPECT_GT(speedAt(pushed, craft), 8.0) << craft;
    EXPECT_GT(positionAt(pushed, craft).y, 1.5) << craft << " hovers";
  }
  // 15 s later A is at rest where the air stopped it; B, with no
  // resistance, still flies at the speed it was given.
  EXPECT_LT(speedAt(later, "Block_1x1"), 0.1);
  EXPECT_LT(groundSpeedAt(later, "Block_1x1/HoverBall"), 0.1);
  EXPECT_NEAR(positionAt(later, "Block_1x1/HoverBall").y, positionAt(pushed, "Block_1x1/HoverBall").y, 0.1)
      << "still at its height";
  const double aTravel = (positionAt(later, "Block_1x1") - positionAt(pushed, "Block_1x1")).length();
  EXPECT_LT(aTravel, 25.0) << "9 m/s at 0.5/s goes 18 m";
  EXPECT_GT(aTravel, 10.0);
  EXPECT_GT(speedAt(later, "Block_2x1"), 8.0) << "0 keeps the old drift";
  EXPECT_GT((positionAt(later, "Block_2x1") - positionAt(pushed, "Block_2x1")).length(), 100.0);

  // The save keeps each ball's resistance.
  const std::string saved = readFile(dir / "Assets/SavePc/crafts.xml");
  EXPECT_NE(saved.find("Height=\""), std::string::npos) << saved;
  EXPECT_NE(saved.find(" Drag=\"0.5\""), std::string::npos) << saved;
  EXPECT_NE(saved.find(" Drag=\"0\""), std::string::npos) << saved;
}

// A save written before hover balls had an air resistance: its ball takes
// the default and brings the pushed craft to rest; a "Drag" out of the
// page's range is held to it with a line.
TEST(HoverCraft, ASaveWithoutDragTakesTheDefaultAndAWildDragIsHeldToTheRange) {
  auto dir = workDir("hover-old-save");
  std::filesystem::create_directories(dir / "Assets/SavePc");
  std::ofstream(dir / "Assets/SavePc/old.xml")
      << "<Sandbox>\n"
         "  <Block_1x1 Px=\"0\" Py=\"3\" Pz=\"3\" Rx=\"0\" Ry=\"0\" Rz=\"0\" Vx=\"0\" Vy=\"0\" Vz=\"0\" Mass=\"50\" "
         "Gravity=\"True\" Kinematic=\"False\">\n"
         "    <HoverBall Px=\"0\" Py=\"0.75\" Pz=\"0\" Rx=\"0\" Ry=\"0\" Rz=\"0\" Up_B=\"4\" Down_B=\"5\" Speed=\"2\" "
         "Height=\"3.75\" />\n"
         "  </Block_1x1>\n"
         "  <Block_2x1 Px=\"6\" Py=\"3\" Pz=\"3\" Rx=\"0\" Ry=\"0\" Rz=\"0\" Vx=\"0\" Vy=\"0\" Vz=\"0\" Mass=\"100\" "
         "Gravity=\"True\" Kinematic=\"False\">\n"
         "    <HoverBall Px=\"0\" Py=\"0.75\" Pz=\"0\" Rx=\"0\" Ry=\"0\" Rz=\"0\" Up_B=\"4\" Down_B=\"5\" Speed=\"2\" "
         "Height=\"3.75\" Drag=\"1e30\" />\n"
         "  </Block_2x1>\n"
         "</Sandbox>\n";
  std::ofstream(dir / "prefs.json") << "{\"Level\": \"old.xml\"}\n";
  RunResult run = runProgram(dir,
                             "wait 60\n"
                             "dump loaded.json\n"
                             "set Block_1x1 Rigidbody.velocity [0, 0, 9]\n"
                             "set Block_1x1/HoverBall Rigidbody.velocity [0, 0, 9]\n"
                             "wait 900\n"
                             "dump later.json\n"
                             "quit\n",
                             "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  json loaded = readJson(dir / "loaded.json"), later = readJson(dir / "later.json");
  ASSERT_FALSE(loaded.is_discarded());
  ASSERT_FALSE(later.is_discarded());
  const json& old = fieldsAt(loaded, "Block_1x1/HoverBall", "HoverBall");
  ASSERT_FALSE(old.empty()) << run.log;
  EXPECT_NEAR(old["air_resistance"].get<double>(), 0.5, 1e-6) << "no Drag: the default";
  EXPECT_EQ(old["up_button"], 4) << "the rest reads as before";
  EXPECT_NEAR(old["height"].get<double>(), 3.75, 1e-6);
  EXPECT_EQ(fieldsAt(loaded, "Block_2x1/HoverBall", "HoverBall")["air_resistance"], 5) << "held to the range";
  EXPECT_NE(run.log.find("a hover ball's Drag 1e30 is outside 0 to"), std::string::npos) << run.log;
  EXPECT_LT(speedAt(later, "Block_1x1"), 0.1) << "the old craft comes to rest too";
}

// Every placement setting of the tool menu's Settings page, set through its
// control, survives a change of map and a new start of the program; the
// player's speeds are each map's own.
TEST(KeptPlacementSettings, ThePagesValuesSurviveAMapChangeAndARestart) {
  auto dir = workDir("kept-settings");
  const std::string p = kParameters;
  const std::string set =
      "wait 10\n"
      "call " + p + "ThrusterForce/Slider Slider.SetValue 5000\n"
      "call " + p + "ThrusterPush/Slider Slider.SetValue 7\n"
      "call " + p + "ThrusterPull/Slider Slider.SetValue 8\n"
      "call " + p + "HoverSpeed/Slider Slider.SetValue 3.5\n"
      "call " + p + "HoverUp/Slider Slider.SetValue 6\n"
      "call " + p + "HoverDown/Slider Slider.SetValue 9\n"
      "call " + p + "HoverDrag/Slider Slider.SetValue 1.25\n"
      "call " + p + "DynamiteDelay/Slider Slider.SetValue 7\n"
      "call " + p + "DynamiteButton/Slider Slider.SetValue 3\n"
      "call " + p + "WalkSpeed/Slider Slider.SetValue 9\n"
      "wait 2\n"
      "scene Town\n"
      "wait 10\n"
      "dump town.json\n"
      "quit\n";
  RunResult run = runProgram(dir, set, "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  RunResult again = runProgram(dir, "wait 10\ndump restarted.json\nquit\n", "--scene Sandbox");
  ASSERT_EQ(again.status, 0) << again.log;
  json town = readJson(dir / "town.json"), restarted = readJson(dir / "restarted.json");
  ASSERT_FALSE(town.is_discarded());
  ASSERT_FALSE(restarted.is_discarded());

  for (const json* d : {&town, &restarted}) {
    const json& f = fieldsOf(*d, "Parameter");
    EXPECT_EQ(f["thrusterSettings"]["force"], 5000);
    EXPECT_EQ(f["thrusterSettings"]["push_button"], 7);
    EXPECT_EQ(f["thrusterSettings"]["pull_button"], 8);
    EXPECT_EQ(f["hoverSerttings"]["speed"], 3.5);
    EXPECT_EQ(f["hoverSerttings"]["up_button"], 6);
    EXPECT_EQ(f["hoverSerttings"]["down_button"], 9);
    EXPECT_EQ(f["hoverSerttings"]["air_resistance"], 1.25);
    EXPECT_EQ(f["dynamiteSettings"]["time"], 7);
    EXPECT_EQ(f["dynamiteSettings"]["button"], 3);
    // The page shows them: its controls and their value labels.
    EXPECT_EQ(fieldsAt(*d, p + "ThrusterPush/Slider", "Slider")["value"], 7);
    EXPECT_EQ(fieldsAt(*d, p + "HoverDrag/Slider", "Slider")["value"], 1.25);
    EXPECT_EQ(textAt(*d, p + "ThrusterForce/Value"), "5000 N");
    EXPECT_EQ(textAt(*d, p + "ThrusterPush/Value"), "7");
    EXPECT_EQ(textAt(*d, p + "HoverDrag/Value"), "1.25 /s");
    // The walking speed is the map's, not kept.
    EXPECT_NE(fieldsAt(*d, "Player", "PlayerControllerRigidbody")["playerSpeed"], 9);
  }
  json prefs = readJson(dir / "prefs.json");
  EXPECT_EQ(prefs["ThrusterPush"], 7);
  EXPECT_EQ(prefs["ThrusterForce"], "5000");
}

// Kept values the page cannot give, written by hand: each is brought into
// the page's range with a line, or, when it does not read, the map's stays.
TEST(KeptPlacementSettings, KeptValuesOutsideThePagesRangesAreHeldToThem) {
  auto dir = workDir("kept-settings-wild");
  std::ofstream(dir / "prefs.json")
      << "{\"ThrusterForce\": \"1e30\", \"HoverUp\": 12, \"ThrusterPull\": 2147483647, \"DynamiteDelay\": \"soon\"}\n";
  RunResult run = runProgram(dir, "wait 10\ndump start.json\nquit\n", "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  json start = readJson(dir / "start.json");
  ASSERT_FALSE(start.is_discarded());
  const json& f = fieldsOf(start, "Parameter");
  EXPECT_EQ(f["thrusterSettings"]["force"], 20000) << "the top of the page's range";
  EXPECT_EQ(f["hoverSerttings"]["up_button"], 9);
  EXPECT_EQ(f["thrusterSettings"]["pull_button"], 9);
  EXPECT_EQ(f["dynamiteSettings"]["time"], 3) << "the map's own delay";
  EXPECT_NE(run.log.find("the kept ThrusterForce 1e+30 is outside the page's 100 to 20000; 20000 is used"),
            std::string::npos)
      << run.log;
  EXPECT_NE(run.log.find("the kept DynamiteDelay \"soon\" does not read"), std::string::npos) << run.log;
}

}  // namespace
}  // namespace bw::e2e

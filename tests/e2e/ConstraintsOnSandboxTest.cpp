// Ropes and axes through the real program on the Sandbox map: two blocks
// spawned from the catalogue, the tool gun in hand (Y), a constraint mode
// chosen, a shot at each block, and the scene dump read back.
#include <gtest/gtest.h>

#include <string>

#include "ProgramRun.h"

namespace bw::e2e {
namespace {

using nlohmann::json;

const char* kTwoBlocks =
    "wait 30\n"
    "call Services GameManager.Buld Block_1x1\n"  // A at (0, 0.5, 3)
    "wait 20\n"
    "key down D\n"  // 2.5 m to the right
    "wait 30\n"
    "key up D\n"
    "wait 40\n"
    "call Services GameManager.Buld Block_2x1\n"  // B at (2.5, 0.5, 3), 2 m wide
    "wait 60\n"
    "key press Y\n"
    "wait 3\n";
const std::string kLookAtA = look(15.8, -39.4);  // from 2.5 m to the right
const std::string kLookAtB = look(19.8, 0);
const std::string kShot = "wait 3\nmouse click Left\nwait 3\n";

TEST(ConstraintsOnSandbox, ARopeAndAnAxisShotBetweenTwoBlocksAreInTheDump) {
  auto dir = workDir("constraints");
  const std::string script = std::string(kTwoBlocks) + "call Services GUIManager.SetToolMode 7\n" + kLookAtA + kShot +
                             kLookAtB + kShot + "wait 30\ndump rope.json\n" +
                             "call Services GUIManager.SetToolMode 8\n" + kLookAtB + kShot + kLookAtA + kShot +
                             "wait 60\n"
                             "dump both.json\n"
                             "screenshot both.png\n"
                             "quit\n";
  RunResult run = runProgram(dir, script, "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  const json rope = readJson(dir / "rope.json"), both = readJson(dir / "both.json");
  ASSERT_FALSE(rope.is_discarded());
  ASSERT_FALSE(both.is_discarded());
  EXPECT_NE(run.log.find("Rope tied from \"Block_1x1\" to \"Block_2x1\""), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("Axis tied from \"Block_2x1\" to \"Block_1x1\""), std::string::npos) << run.log;

  // The rope hangs below the first block, its joint on that block's body,
  // and its line between the two points.
  const json& r = fieldsAt(both, "Block_1x1/Rope", "Constraint");
  ASSERT_FALSE(r.empty()) << "a rope below the first block";
  EXPECT_EQ(r["kind"], 0);
  EXPECT_EQ(r["to_world"], false);
  EXPECT_FALSE(r["connected"].is_null());
  EXPECT_GT(r["current_length"].get<double>(), 1.0) << "as long as the shot points were apart";
  EXPECT_FALSE(fieldsAt(both, "Block_1x1", "RopeJoint").empty()) << "the engine's rope on A's body";
  EXPECT_FALSE(fieldsAt(both, "Block_1x1/Rope/Line", "MeshRenderer").empty()) << "the drawn line";

  // The axis hangs below B, its hinge on B's body, about B's face normal.
  const json& a = fieldsAt(both, "Block_2x1/Axis", "Constraint");
  ASSERT_FALSE(a.empty()) << "an axis below the second block";
  EXPECT_EQ(a["kind"], 1);
  EXPECT_FALSE(fieldsAt(both, "Block_2x1", "HingeJoint").empty()) << "the engine's hinge on B's body";
  // Neither end went, and the blocks still stand where they were spawned.
  const json* blockA = objectAt(both, "Block_1x1");
  ASSERT_NE(blockA, nullptr);
  EXPECT_NEAR(vec((*blockA)["position"]).y, 0.5, 0.1);
}

// Saved through the pause menu's operations and opened again from the main
// menu's saves list, the rope and the axis are back on the same blocks, at
// the same points, with the same settings, their joints made again.
TEST(ConstraintsOnSandbox, ARopeAndAnAxisComeBackFromTheSavesList) {
  auto dir = workDir("constraints-saved");
  const std::string script = std::string(kTwoBlocks) + "call Services Parameter.SetRopeWidth 0.05\n" +
                             "call Services GUIManager.SetToolMode 7\n" + kLookAtA + kShot + kLookAtB + kShot +
                             "call Services Parameter.SetAxisMaxAngle 45\n"
                             "call Services GUIManager.SetToolMode 8\n" +
                             kLookAtB + kShot + kLookAtA + kShot +
                             "wait 30\n"
                             "dump before.json\n"
                             "call Services GUIManager.SetFileName tied\n"
                             "call Services GUIManager.Save\n"
                             "wait 2\n"
                             "call Services GUIManager.Exit\n"
                             "wait 10\n"
                             "call MainMenu MainMenuManager.SavesMenu\n"
                             "wait 3\n"
                             "click Canvas/SavesPanel/List/Content/Entry\n"
                             "wait 60\n"
                             "dump after.json\n"
                             "quit\n";
  RunResult run = runProgram(dir, script, "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  const json before = readJson(dir / "before.json"), after = readJson(dir / "after.json");
  ASSERT_FALSE(before.is_discarded());
  ASSERT_FALSE(after.is_discarded());
  EXPECT_NE(readFile(dir / "Assets/SavePc/tied.xml").find("<Constraint Kind=\"1\""), std::string::npos);
  for (const auto& [path, joint] : {std::pair<std::string, std::string>{"Block_1x1/Rope", "RopeJoint"},
                                    {"Block_2x1/Axis", "HingeJoint"}}) {
    SCOPED_TRACE(path);
    const json& was = fieldsAt(before, path, "Constraint");
    const json& now = fieldsAt(after, path, "Constraint");
    ASSERT_FALSE(was.empty());
    ASSERT_FALSE(now.empty()) << "back after the load";
    EXPECT_EQ(now["kind"], was["kind"]);
    EXPECT_LT(len(vec(now["own_point"]) - vec(was["own_point"])), 0.001);
    EXPECT_LT(len(vec(now["connected_point"]) - vec(was["connected_point"])), 0.001);
    EXPECT_NEAR(now["current_length"].get<double>(), was["current_length"].get<double>(), 0.001);
    EXPECT_EQ(now["settings"], was["settings"]);
    EXPECT_FALSE(now["connected"].is_null());
    const std::string own = path.substr(0, path.find('/'));
    EXPECT_FALSE(fieldsAt(after, own, joint).empty()) << "its joint made again";
  }
  EXPECT_NEAR(fieldsAt(after, "Block_1x1/Rope", "Constraint")["settings"]["width"].get<double>(), 0.05, 1e-6);
}

}  // namespace
}  // namespace bw::e2e

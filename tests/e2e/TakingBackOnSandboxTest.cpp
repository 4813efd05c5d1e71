// Taking back a weld on Sandbox through the real program.
#include <gtest/gtest.h>

#include <string>

#include "ProgramRun.h"

namespace bw::e2e {
namespace {

using nlohmann::json;

// A big ball welded to a block with the tool gun and taken back with Z
// rolls as a ball from the catalogue rolls: its fresh body has the
// template's rolling friction, not none.
TEST(TakingBackOnSandbox, ABallTakenOutOfAGroupRollsAsFarAsACatalogueBall) {
  auto dir = workDir("taking-back-ball");
  const std::string script =
      "wait 30\n"
      "call Services GameManager.Buld Block_1x1\n"  // at (0, 0.5, 3)
      "wait 30\n"
      "set Player PlayerControllerRigidbody.rotation [0, -90, 0]\n"
      "wait 5\n"
      "call Services GameManager.Buld Ball_Big\n"  // to the left, at (-3, 0.5, 0.6)
      "wait 60\n"
      "set Player PlayerControllerRigidbody.rotation [19.8, 0, 0]\n"
      "key press Y\n"
      "wait 3\n"
      "call Services GUIManager.SetToolMode 1\n"
      "set Player/Camera/Weapons/ToolGun ToolGun.currentWeld \"Ball_Big\"\n"
      "wait 30\n"
      "mouse click Left\n"  // the ball welded into the block
      "wait 10\n"
      "dump welded.json\n"
      "key press Z\n"
      "wait 10\n"
      "set Player PlayerControllerRigidbody.rotation [0, 90, 0]\n"
      "wait 5\n"
      "call Services GameManager.Buld Ball_Big\n"  // a catalogue ball to the right, at (3, 0.5, 0.6)
      "wait 90\n"
      "dump split.json\n"
      "set Ball_Big[0] Rigidbody.velocity [0, 0, 6]\n"
      "set Ball_Big[1] Rigidbody.velocity [0, 0, 6]\n"
      "wait 400\n"
      "dump rolled.json\n"
      "quit\n";
  RunResult run = runProgram(dir, script, "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  json welded = readJson(dir / "welded.json"), split = readJson(dir / "split.json"), rolled = readJson(dir / "rolled.json");
  for (const json* d : {&welded, &split, &rolled}) ASSERT_FALSE(d->is_discarded());
  ASSERT_NE(objectAt(welded, "Block_1x1/Ball_Big"), nullptr) << "welded into the block";

  const json* undone = objectAt(split, "Ball_Big[0]");
  const json* fresh = objectAt(split, "Ball_Big[1]");
  ASSERT_NE(undone, nullptr) << "a root again";
  ASSERT_NE(fresh, nullptr);
  ASSERT_LT((*undone)["position"][0].get<double>(), 0) << "the ball taken back stands on the left";
  const json& body = (*component(*undone, "Rigidbody"))["fields"];
  const json& catalogue = (*component(*fresh, "Rigidbody"))["fields"];
  for (const char* f : {"mass", "drag", "angular_drag", "rolling_friction", "interpolation", "use_gravity", "is_kinematic"})
    EXPECT_EQ(body[f], catalogue[f]) << f;

  auto travelled = [&](const char* path) {
    return (*objectAt(rolled, path))["position"][2].get<double>() - (*objectAt(split, path))["position"][2].get<double>();
  };
  const double catalogueRoll = travelled("Ball_Big[1]");
  ASSERT_GT(catalogueRoll, 2.0) << "the catalogue ball rolled";
  EXPECT_NEAR(travelled("Ball_Big[0]"), catalogueRoll, 0.1 * catalogueRoll);
}

}  // namespace
}  // namespace bw::e2e

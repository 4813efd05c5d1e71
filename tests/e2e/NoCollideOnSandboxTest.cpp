// The no-collide tool on Sandbox through the real program: a block resting
// on another, the two shot in no-collide mode, falls through it to the
// ground, and a third block dropped on them lands on top as on any block.
#include <gtest/gtest.h>

#include <string>

#include "ProgramRun.h"

namespace bw::e2e {
namespace {

using nlohmann::json;

double heightOf(const json& dump, const std::string& path) {
  const json* o = objectAt(dump, path);
  return o ? (*o)["position"][1].get<double>() : -100.0;
}

TEST(NoCollideOnSandbox, ABlockFallsThroughItsPartnerOnlyToTheGround) {
  auto dir = workDir("no-collide-sandbox");
  const std::string script =
      "wait 30\n"
      "call Services GameManager.Buld Block_1x1\n"  // A at (0, 0.5, 3)
      "wait 60\n"
      "set Player PlayerControllerRigidbody.rotation [-25, 0, 0]\n"
      "wait 5\n"
      "call Services GameManager.Buld Block_1x1\n"  // B in the air ahead: it lands on A
      "wait 90\n"
      "dump stacked.json\n"
      "key press Y\n"  // the tool gun
      "wait 3\n"
      "call Services GUIManager.SetToolMode 15\n"
      "set Player PlayerControllerRigidbody.rotation [20, 0, 0]\n"  // at A, below B
      "wait 10\n"
      "mouse click Left\n"
      "wait 5\n"
      "set Player PlayerControllerRigidbody.rotation [2, 0, 0]\n"  // at B
      "wait 10\n"
      "mouse click Left\n"
      "wait 120\n"
      "dump through.json\n"
      "set Player PlayerControllerRigidbody.rotation [-25, 0, 0]\n"
      "wait 5\n"
      "call Services GameManager.Buld Block_1x1\n"  // C, dropped on the two
      "wait 120\n"
      "dump third.json\n"
      "quit\n";
  RunResult run = runProgram(dir, script, "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  const json stacked = readJson(dir / "stacked.json"), through = readJson(dir / "through.json"),
             third = readJson(dir / "third.json");
  for (const json* d : {&stacked, &through, &third}) ASSERT_FALSE(d->is_discarded());
  ASSERT_NEAR(heightOf(stacked, "Block_1x1[1]"), 1.5, 0.05) << "B rests on A before the pair";
  EXPECT_NE(run.log.find("NoCollide \"Block_1x1\" and \"Block_1x1\""), std::string::npos) << run.log;
  ASSERT_NE(objectAt(through, "Block_1x1[0]/NoCollide"), nullptr) << "the pair sits under the first shot";

  EXPECT_NEAR(heightOf(through, "Block_1x1[0]"), 0.5, 0.05) << "A still stands on the ground";
  EXPECT_NEAR(heightOf(through, "Block_1x1[1]"), 0.5, 0.05) << "B fell through A and stands on the ground";
  EXPECT_NEAR(heightOf(third, "Block_1x1[2]"), 1.5, 0.1) << "C lands on the two";
  EXPECT_NEAR(heightOf(third, "Block_1x1[0]"), 0.5, 0.05);
  EXPECT_NEAR(heightOf(third, "Block_1x1[1]"), 0.5, 0.05);
}

}  // namespace
}  // namespace bw::e2e

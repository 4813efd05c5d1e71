// Thrusters, hover balls and dynamite through the real program on the
// Sandbox map: placed with the tool gun (Y, a tool mode, the left button),
// driven by the keypad's digit keys (K shows it), read back from dumps.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "ProgramRun.h"

namespace bw::e2e {
namespace {

using nlohmann::json;



V3 positionOf(const json& dump, const std::string& path) {
  const json* o = objectAt(dump, path);
  return o ? vec((*o)["position"]) : V3{NAN, NAN, NAN};
}
V3 velocityOf(const json& dump, const std::string& path) {
  const json* o = objectAt(dump, path);
  const json* body = o ? component(*o, "Rigidbody") : nullptr;
  return body ? vec((*body)["fields"]["velocity"]) : V3{NAN, NAN, NAN};
}
int countNamed(const json& dump, const std::string& name) {
  int n = 0;
  for (const auto& o : dump["objects"]) n += o["name"] == name;
  return n;
}

// Reads every dump named in `names` from `dir`; fails the test on a broken one.
std::map<std::string, json> dumps(const std::filesystem::path& dir, std::initializer_list<const char*> names) {
  std::map<std::string, json> out;
  for (const char* n : names) {
    out[n] = readJson(dir / (std::string(n) + ".json"));
    EXPECT_FALSE(out[n].is_discarded()) << n;
  }
  return out;
}

const char* kSpawnA =
    "wait 30\n"
    "call Services GameManager.Buld Block_1x1\n"  // A at (0, 0.5, 3), 50 kg
    "wait 20\n";
const char* kSpawnB =
    "key down D\n"  // 2.5 m to the right
    "wait 30\n"
    "key up D\n"
    "wait 40\n"
    "call Services GameManager.Buld Block_2x1\n"  // B at (2.5, 0.5, 3), 2 m wide, 100 kg
    "wait 60\n";
const char* kToolGun = "key press Y\nwait 3\n";
const std::string kTwoBoxes = std::string(kSpawnA) + kSpawnB + kToolGun;
const std::string kLookAtA = look(15.8, -39.4);  // from 2.5 m to the right
const std::string kLookAtB = look(19.8, 0);
const std::string kWeldAIntoB = "call Services GUIManager.SetToolMode 1\n" + kLookAtA +
                                "wait 3\n"
                                "mouse click Left\n"
                                "wait 3\n" +
                                kLookAtB +
                                "wait 3\n"
                                "mouse click Left\n"
                                "wait 3\n";

TEST(ContraptionsOnSandbox, AThrusterOnAWeldedPairPushesItAlongItsAxisWhileKeyThreeIsHeld) {
  auto dir = workDir("thruster");
  const std::string script = kTwoBoxes + kWeldAIntoB +
                             "call Services Parameter.SetThusterPush 3\n"
                             "call Services GUIManager.SetToolMode 4\n" +
                             // At B's near face where the group's centre of mass
                             // (x = 1.64, a third of the way from B to A) lies behind it.
                             look(22.7, -18.2) +
                             "mouse click Left\n"
                             "wait 10\n"
                             "dump placed.json\n"
                             "key press K\n"
                             "wait 2\n"
                             "key down 3\n"
                             "wait 30\n"
                             "dump held30.json\n"
                             "wait 30\n"
                             "dump held60.json\n"
                             "key up 3\n"
                             "wait 2\n"
                             "dump released.json\n"
                             "quit\n";
  RunResult run = runProgram(dir, script, "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  auto d = dumps(dir, {"placed", "held30", "held60", "released"});

  // Welded: A hangs under B; the thruster hangs under the group root B.
  ASSERT_NE(objectAt(d["placed"], "Block_2x1/Block_1x1"), nullptr) << "A welded into B";
  const std::string thruster = "Block_2x1/Thruster";
  const json& placed = fieldsAt(d["placed"], thruster, "Thruster");
  ASSERT_FALSE(placed.empty()) << "a thruster under the group root";
  EXPECT_EQ(placed["push_button"], 3) << "copied from the panel";
  EXPECT_EQ(placed["pull_button"], 2);
  EXPECT_EQ(placed["force"], 1000);
  EXPECT_EQ(fieldsAt(d["placed"], thruster + "/Flame", "ParticleSystem")["isPlaying"], false);

  // Its forward axis (Euler y is the yaw) points into B's face it was put on.
  const json* t = objectAt(d["held30"], thruster);
  ASSERT_NE(t, nullptr);
  double yaw = (*t)["euler"][1].get<double>() * M_PI / 180, pitch = (*t)["euler"][0].get<double>() * M_PI / 180;
  V3 forward{std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
  V3 v30 = velocityOf(d["held30"], "Block_2x1"), v60 = velocityOf(d["held60"], "Block_2x1");
  EXPECT_GT(v30.dot(forward) / v30.length(), 0.99) << "moving along the thruster's axis";
  EXPECT_GT(v60.dot(forward) / v60.length(), 0.99);
  EXPECT_GT(v60.length(), v30.length() + 1.0) << "and faster the longer it is held";
  // 1000 N on the 100 kg group: about 10 m/s per second, less ground friction.
  EXPECT_GT(v60.length(), 5.0);
  EXPECT_EQ(fieldsAt(d["held60"], thruster + "/Flame", "ParticleSystem")["isPlaying"], true);
  EXPECT_EQ(fieldsAt(d["held60"], thruster, "AudioSource")["isPlaying"], true);

  // Released: the flame and the sound stop.
  EXPECT_EQ(fieldsAt(d["released"], thruster + "/Flame", "ParticleSystem")["isPlaying"], false);
  EXPECT_EQ(fieldsAt(d["released"], thruster, "AudioSource")["isPlaying"], false);
}

// A hover ball on top of a box, at the origin or after walking 40 m north:
// it holds the height it stood at, and holding its up key (4) for a second
// raises the target, and the box with it, by the ball's speed (2 m/s).
void hoverBallHoldsAndRises(const std::string& name, const std::string& walk) {
  auto dir = workDir(name);
  const std::string script = "wait 30\n" + walk +
                             "call Services GameManager.Buld Block_1x1\n"
                             "wait 90\n"
                             "key press Y\n" + look(11.3, 0) +  // at the middle of the box's top
                             "wait 3\n"
                             "call Services GUIManager.SetToolMode 5\n"
                             "wait 2\n"
                             "mouse click Left\n"
                             "wait 5\n"
                             "dump placed.json\n"
                             "wait 300\n"
                             "dump still.json\n"
                             "key press K\n"
                             "wait 2\n"
                             "key down 4\n"
                             "wait 60\n"
                             "key up 4\n"
                             "wait 120\n"
                             "dump up2.json\n"
                             "wait 60\n"
                             "dump up3.json\n"
                             "wait 60\n"
                             "dump up4.json\n"
                             "quit\n";
  RunResult run = runProgram(dir, script, "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  auto d = dumps(dir, {"placed", "still", "up2", "up3", "up4"});
  const std::string ball = "Block_1x1/HoverBall";
  const json& placed = fieldsAt(d["placed"], ball, "HoverBall");
  ASSERT_FALSE(placed.empty()) << "a hover ball under the box";
  EXPECT_EQ(placed["up_button"], 4);
  EXPECT_EQ(placed["down_button"], 5);
  EXPECT_EQ(placed["speed"], 2);
  V3 start = positionOf(d["placed"], ball);
  EXPECT_NEAR(placed["height"].get<double>(), start.y, 0.01) << "it took the height it stood at";

  V3 still = positionOf(d["still"], ball);
  EXPECT_NEAR(still.y, start.y, 0.05) << "five seconds later";
  EXPECT_NEAR(positionOf(d["still"], "Block_1x1").y, positionOf(d["placed"], "Block_1x1").y, 0.05);

  const double target = fieldsAt(d["up4"], ball, "HoverBall")["height"].get<double>();
  EXPECT_NEAR(target - placed["height"].get<double>(), 2.0, 0.1) << "one second of the up key at 2 m/s";
  for (const char* when : {"up2", "up3", "up4"}) {
    EXPECT_NEAR(positionOf(d[when], ball).y, target, 0.05) << when;
    EXPECT_NEAR(positionOf(d[when], "Block_1x1").y, target - 0.5, 0.05) << "the box hangs from it; " << when;
  }
}

TEST(ContraptionsOnSandbox, AHoverBallHoldsItsHeightAndRisesByItsSpeedNearTheOrigin) {
  hoverBallHoldsAndRises("hover-origin", "");
  EXPECT_FALSE(::testing::Test::HasFailure());
}

TEST(ContraptionsOnSandbox, AHoverBallHoldsItsHeightAndRisesByItsSpeedFortyMetresOut) {
  // Four times the walking speed for two seconds: about 39 m north, then the
  // box lands 3 m further on.
  hoverBallHoldsAndRises("hover-far",
                         "call Services Parameter.SetPlayerSpeedValue 20\n"
                         "key down W\n"
                         "wait 118\n"
                         "key up W\n"
                         "wait 60\n"
                         "call Services Parameter.SetPlayerSpeedValue 5\n"
                         "dump walked.json\n");
  json walked = readJson(workDir("hover-far") / "walked.json");
  EXPECT_GT(positionOf(walked, "Player").z, 36.0) << "the ball stands about 40 m from the origin";
}

// Dynamite with a delay of 1 s on button 5, dropped beside box A; box B
// stands 8 m off, outside the 5 m radius. Key 5 held for ten frames starts
// ten countdowns, the game is paused for a second in the middle.
TEST(ContraptionsOnSandbox, DynamiteExplodesOnceOneSecondOfGameTimeAfterItsKey) {
  auto dir = workDir("dynamite");
  const std::string script =
      "wait 30\n"
      "call Services GameManager.Buld Block_2x1\n"  // B at z = 3
      "wait 30\n"
      "key down S\n"
      "wait 90\n"
      "key up S\n"
      "wait 40\n"
      "call Services GameManager.Buld Block_1x1\n"  // A at z = -4.4
      "wait 60\n"
      "call Services Parameter.SetDynamiteValue 1\n"
      "call Services Parameter.SetDynamiteButton 5\n"
      "key press Y\n"
      "wait 3\n"
      "call Services GUIManager.SetToolMode 6\n"
      + look(16, 0) +
      "mouse click Left\n"  // on A's near face: the charge drops in front of it
      "wait 150\n"
      "dump placed.json\n"
      "key press K\n"
      "wait 2\n"
      "key down 5\n"
      "wait 10\n"
      "key up 5\n"
      "wait 20\n"  // 0.5 s of game time since the first press
      "call Services GUIManager.Pause\n"
      "wait 90\n"
      "dump paused.json\n"
      "call Services GUIManager.Pause\n"
      "wait 22\n"  // 0.87 s
      "dump before.json\n"
      "wait 12\n"  // 1.07 s
      "dump after.json\n"
      "wait 30\n"
      "dump later.json\n"
      "quit\n";
  RunResult run = runProgram(dir, script, "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  auto d = dumps(dir, {"placed", "paused", "before", "after", "later"});

  const json& charge = fieldsAt(d["placed"], "Dynamite", "Dynamite");
  ASSERT_FALSE(charge.empty()) << "a charge of its own, a root object";
  EXPECT_EQ(charge["butNum"], 5);
  EXPECT_EQ(charge["time"], 1);
  const double radius = charge["radius"].get<double>();
  const V3 centre = positionOf(d["placed"], "Dynamite");
  const V3 a0 = positionOf(d["placed"], "Block_1x1"), b0 = positionOf(d["placed"], "Block_2x1");
  ASSERT_LT((a0 - centre).length(), radius - 1) << "A inside the radius";
  ASSERT_GT((b0 - centre).length(), radius + 1.5) << "B outside it";

  EXPECT_EQ(d["paused"]["time_scale"], 0);
  EXPECT_NE(objectAt(d["paused"], "Dynamite"), nullptr) << "a paused game holds the countdown";
  EXPECT_NE(objectAt(d["before"], "Dynamite"), nullptr) << "0.87 s of game time";
  EXPECT_EQ(countNamed(d["before"], "Explosion"), 0);

  EXPECT_EQ(objectAt(d["after"], "Dynamite"), nullptr) << "gone after 1 s";
  EXPECT_EQ(countNamed(d["after"], "Explosion"), 1) << "ten countdowns, one blast";
  EXPECT_EQ(countNamed(d["later"], "Explosion") + countNamed(d["later"], "Dynamite"), 1)
      << "no second blast later";

  // A is thrown away from the charge; B has not moved.
  V3 away = a0 - centre;
  V3 va = velocityOf(d["after"], "Block_1x1");
  EXPECT_GT(va.dot(away) / (va.length() * away.length()), 0.7) << "thrown away from the charge";
  EXPECT_GT(va.length(), 2.0);
  EXPECT_GT((positionOf(d["later"], "Block_1x1") - centre).length(), away.length() + 1.0);
  EXPECT_LT(velocityOf(d["after"], "Block_2x1").length(), 0.01) << "B outside the radius stays at rest";
  EXPECT_LT((positionOf(d["later"], "Block_2x1") - b0).length(), 0.01);
}

// Spawn A, spawn B, weld A into B, Z three times: the weld comes apart (A a
// root again, dynamic, at rest, with its own 50 kg), then B goes, then A.
TEST(ContraptionsOnSandbox, ZTakesBackTheWeldThenEachSpawn) {
  auto dir = workDir("undo");
  const std::string script = kTwoBoxes + kWeldAIntoB +
                             "wait 10\n"
                             "dump welded.json\n"
                             "key press Z\n"
                             "wait 3\n"
                             "dump split.json\n"
                             "key press Z\n"
                             "wait 3\n"
                             "dump oneLeft.json\n"
                             "key press Z\n"
                             "wait 3\n"
                             "dump none.json\n"
                             "quit\n";
  RunResult run = runProgram(dir, script, "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  auto d = dumps(dir, {"welded", "split", "oneLeft", "none"});

  const json* welded = objectAt(d["welded"], "Block_2x1/Block_1x1");
  ASSERT_NE(welded, nullptr) << "A welded into B";
  EXPECT_EQ(component(*welded, "Rigidbody"), nullptr);

  const json* a = objectAt(d["split"], "Block_1x1");
  ASSERT_NE(a, nullptr) << "A a root again";
  const json* body = component(*a, "Rigidbody");
  ASSERT_NE(body, nullptr);
  EXPECT_EQ((*body)["fields"]["mass"], 50);
  EXPECT_EQ((*body)["fields"]["is_kinematic"], false);
  EXPECT_LT(vec((*body)["fields"]["velocity"]).length(), 0.05);
  EXPECT_NE(objectAt(d["split"], "Block_2x1"), nullptr);
  EXPECT_EQ(objectAt(d["split"], "Block_2x1/Block_1x1"), nullptr);

  EXPECT_EQ(objectAt(d["oneLeft"], "Block_2x1"), nullptr) << "then B goes";
  EXPECT_NE(objectAt(d["oneLeft"], "Block_1x1"), nullptr);
  EXPECT_EQ(objectAt(d["none"], "Block_1x1"), nullptr) << "then A";
}

// A thruster put on A before the weld drives A's fresh body once the weld is
// taken back, from the very first press: one frame of key 3 gives A the
// same kick as it gives a box that was never welded (a press spent on
// finding the body would leave A at rest), and holding it drives A on.
TEST(ContraptionsOnSandbox, AThrusterOnATakenBackWeldPushesTheFreshBodyWithNoPressLost) {
  auto runWith = [](const std::string& name, bool weldAndTakeBack) {
    auto dir = workDir(name);
    // The thruster goes on the middle of A's near face, so it pushes A
    // straight ahead without turning it.
    std::string script = std::string(kSpawnA) + kToolGun +
                         "call Services Parameter.SetThusterPush 3\n"
                         "call Services GUIManager.SetToolMode 4\n" +
                         look(23.7, 0) +
                         "mouse click Left\n"
                         "wait 5\n" +
                         look(0, 0) +
                         kSpawnB;
    if (weldAndTakeBack)
      script += kWeldAIntoB +
                "wait 10\n"
                "dump welded.json\n"
                "key press Z\n"
                "wait 5\n";
    script += "key press K\n"
              "wait 2\n"
              "key press 3\n"  // one frame
              "wait 3\n"
              "dump kicked.json\n"
              "wait 30\n"
              "key down 3\n"
              "wait 30\n"
              "dump pushed.json\n"
              "quit\n";
    RunResult run = runProgram(dir, script, "--scene Sandbox");
    EXPECT_EQ(run.status, 0) << run.log;
    return dir;
  };
  auto plainDir = runWith("undo-thruster-plain", false);
  auto splitDir = runWith("undo-thruster-split", true);
  json welded = readJson(splitDir / "welded.json");
  json plainKick = readJson(plainDir / "kicked.json"), splitKick = readJson(splitDir / "kicked.json");
  json split = readJson(splitDir / "pushed.json");
  for (const json* d : {&welded, &plainKick, &splitKick, &split}) ASSERT_FALSE(d->is_discarded());
  ASSERT_NE(objectAt(welded, "Block_2x1/Thruster"), nullptr) << "A's thruster went into B's group with A";
  ASSERT_EQ(component(*objectAt(welded, "Block_2x1/Block_1x1"), "Rigidbody"), nullptr);
  ASSERT_NE(objectAt(split, "Block_1x1/Thruster"), nullptr) << "and came back to A";
  EXPECT_EQ(fieldsAt(split, "Block_1x1/Thruster", "Thruster")["push_button"], 3);

  // 1000 N for one 0.02 s step on 50 kg: 0.4 m/s, less what the ground takes.
  V3 kickPlain = velocityOf(plainKick, "Block_1x1"), kickSplit = velocityOf(splitKick, "Block_1x1");
  ASSERT_GT(kickPlain.z, 0.1) << "a single press kicks a lone box";
  EXPECT_GT(kickSplit.z, 0.75 * kickPlain.z) << "and A after the split alike: no press lost";
  EXPECT_LT(kickSplit.z, 1.25 * kickPlain.z);
  EXPECT_GT(velocityOf(split, "Block_1x1").z, 5.0) << "held, it drives A on";
  EXPECT_LT(velocityOf(split, "Block_2x1").length(), 0.05) << "B is not pushed";
}

}  // namespace
}  // namespace bw::e2e

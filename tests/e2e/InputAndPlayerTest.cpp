// Input and the player's body through the real program on Sandbox: held
// controls let go when their panel goes away, the touch look counts each
// movement once, diagonal walking, getting up after the ragdoll.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ProgramRun.h"

namespace bw::e2e {

namespace {

using nlohmann::json;

// Object paths as the dumps spell them. Every lookup of the stick or the look pad goes through
// these, so a renamed object is changed here and nowhere else in this suite.
constexpr const char* kStick = "HUD/PlayPanel/TouchControls/Stick";
constexpr const char* kLookPad = "HUD/PlayPanel/TouchControls/LookPad";

// Returns a reference, so callers keep the dump in a named variable while they read from it.
const json& player(const json& dump) { return fieldsOf(dump, "PlayerControllerRigidbody"); }

// Builds the "x y" text that the pointer commands take, shifted by dx and dy pixels. For a point
// [100, 200] and dx 60 it gives "160.000000 200.000000". No space follows, so callers add " 0\n"
// themselves.
std::string at(const json& point, double dx = 0, double dy = 0) {
  return std::to_string(point[0].get<double>() + dx) + " " + std::to_string(point[1].get<double>() + dy);
}

// Where the touch controls stand on the screen in the touch mode.
json touchLayout() {
  // A run of its own, because a script is fixed text: the coordinates must be known before the run
  // that presses on them starts.
  auto dir = workDir("touch-layout");
  RunResult r = runProgram(dir, "wait 30\ndump layout.json\nquit\n", "--mobile --scene Sandbox");
  // EXPECT and not ASSERT, since a fatal assertion can only return from a void function. Callers
  // check the returned JSON with is_discarded() before they use it.
  EXPECT_EQ(r.status, 0) << r.log;
  return readJson(dir / "layout.json");
}

// Takes only x and z of the velocity, so falling or jumping does not count as walking. The dump
// must hold a Player with a Rigidbody, as both lookups are dereferenced unchecked.
double horizontalSpeed(const json& dump) {
  const json& v = (*component(*objectAt(dump, "Player"), "Rigidbody"))["fields"]["velocity"];
  return std::hypot(v[0].get<double>(), v[2].get<double>());
}

// Brings any angle into -180 to 180, so that angles a full turn apart compare as equal. fmod keeps
// the sign and leaves less than one turn, hence one correction is enough: 350 becomes -10, -270
// becomes 90 and 725 becomes 5.
double degreesOf(double a) {
  a = std::fmod(a, 360.0);
  if (a > 180) a -= 360;
  if (a < -180) a += 360;
  return a;
}

// Euler angles are z, then x, then y: the local up's y is cos x · cos z.
double tiltFromUpright(const json& euler) {
  // Yaw is left out because turning about the vertical does not tilt the body. With x 60 and z 60
  // the product is 0.25, a tilt of about 75.5 degrees, and with z 0 the tilt is simply the size of
  // x. The clamp keeps acos inside its domain, outside which it returns NaN.
  const double x = euler[0].get<double>() * M_PI / 180, z = euler[2].get<double>() * M_PI / 180;
  return std::acos(std::clamp(std::cos(x) * std::cos(z), -1.0, 1.0)) * 180 / M_PI;
}

}  // namespace

// The key goes up while the keypad is hidden by the pause, the moment at which a release could be
// missed and the key stay down for good. Four dumps follow it: held, paused, resumed and pressed
// again.
TEST(InputAndPlayer, AKeypadKeyLetGoDuringAPauseIsReleasedAfterResuming) {
  auto dir = workDir("keypad-pause");
  const std::string script =
      "wait 30\n"
      "key press K\n"  // show the keypad
      "wait 3\n"
      "key down 3\n"
      "wait 5\n"
      "dump held.json\n"
      "key press Escape\n"
      "wait 3\n"
      "key up 3\n"  // let go while paused
      "wait 3\n"
      "dump paused.json\n"
      "key press Escape\n"
      "wait 10\n"
      "dump resumed.json\n"
      "key down 3\n"  // the key works again
      "wait 3\n"
      "dump again.json\n"
      "quit\n";
  RunResult run = runProgram(dir, script, "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  json held = readJson(dir / "held.json"), paused = readJson(dir / "paused.json"),
       resumed = readJson(dir / "resumed.json"), again = readJson(dir / "again.json");
  for (const json* d : {&held, &paused, &resumed, &again}) ASSERT_FALSE(d->is_discarded());

  // Fatal checks, because the later "not held" proves nothing unless the keypad was showing and
  // key 3 was really down first.
  ASSERT_EQ(fieldsOf(held, "KeyButton")["active"], true) << "the keypad shows";
  ASSERT_EQ(fieldsOf(held, "KeyButton")["buttons_down"][3], true) << "key 3 is held";
  EXPECT_EQ(paused["time_scale"], 0.0);
  EXPECT_EQ((*objectAt(paused, "HUD/Keypad"))["active"], false) << "the keypad hides with the pause";
  EXPECT_EQ(fieldsOf(resumed, "KeyButton")["active"], true);
  EXPECT_EQ((*objectAt(resumed, "HUD/Keypad"))["active"], true);
  EXPECT_EQ(fieldsOf(resumed, "KeyButton")["buttons_down"][3], false) << "still held after resuming";
  // The on-screen key has a held flag of its own, apart from the buttons_down list of KeyButton.
  // Both must be cleared, or the two would disagree after the pause.
  const json* shortcut = component(*objectAt(resumed, "HUD/Keypad/Keys/Key3"), "Shortcut");
  ASSERT_NE(shortcut, nullptr);
  EXPECT_EQ((*shortcut)["fields"]["held"], false);
  EXPECT_EQ(fieldsOf(again, "KeyButton")["buttons_down"][3], true) << "pressing again holds again";
}

// The finger stays on the stick while its panel goes away (the pause menu,
// sitting down) and lifts before the panel comes back.
TEST(InputAndPlayer, TheStickReadsZeroAfterItsPanelWentAwayWithTheFingerDown) {
  // The layout is read in the same touch mode as the runs below, so the stick stands where these
  // coordinates say.
  json layout = touchLayout();
  ASSERT_FALSE(layout.is_discarded());
  const json* stick = objectAt(layout, kStick);
  ASSERT_NE(stick, nullptr);
  ASSERT_TRUE(stick->contains("screen_point"));
  const json& centre = (*stick)["screen_point"];

  // Each case gives the script lines that take the stick's panel away and those that bring it
  // back; everything between them is the same.
  struct Case {
    const char* name;
    std::string away, back;
  } cases[] = {
      {"pause", "click HUD/PlayPanel/PauseButton\n", "click HUD/PauseMenu/Box/Resume\n"},
      {"sit", "call Services GUIManager.ChangeController 1\n", "call Services GUIManager.ChangeController 0\n"},
  };
  for (const Case& c : cases) {
    auto dir = workDir(std::string("stick-") + c.name);
    // The order matters: the finger goes down and moves right, the panel goes away, and only then
    // does the finger lift, so the stick is hidden when the release comes. The two dumps after the
    // return are 60 waits apart to show any drift.
    const std::string script = "wait 30\n"
                               "pointer down " + at(centre) + " 0\n"
                               "wait 2\n"
                               "pointer move " + at(centre, 60) + " 0\n"  // push right: strafe
                               "wait 20\n"
                               "dump pushed.json\n" +
                               c.away + "wait 5\n"
                               "pointer up " + at(centre, 60) + " 0\n"  // the finger lifts while the stick is hidden
                               "wait 5\n" +
                               c.back + "wait 30\n"
                               "dump resumed.json\n"
                               "wait 60\n"
                               "dump later.json\n"
                               "quit\n";
    RunResult run = runProgram(dir, script, "--mobile --scene Sandbox");
    ASSERT_EQ(run.status, 0) << c.name << run.log;
    json pushed = readJson(dir / "pushed.json"), resumed = readJson(dir / "resumed.json"),
         later = readJson(dir / "later.json");
    for (const json* d : {&pushed, &resumed, &later}) ASSERT_FALSE(d->is_discarded()) << c.name;

    const json& before = fieldsOf(pushed, "Joystick");
    // Pushing 60 pixels to the right gives full deflection. Without this check a stick that never
    // moved would pass the zero test below.
    ASSERT_NEAR(before["joydelta"][0].get<double>(), 1.0, 1e-3) << c.name << ": the stick is pushed right";
    EXPECT_GT(horizontalSpeed(pushed), 4.0) << c.name << ": and the player walks";

    EXPECT_EQ((*objectAt(resumed, kStick))["active"], true) << c.name;
    const json& after = fieldsOf(resumed, "Joystick");
    // Compared exactly with zero: the stick has to be reset, not merely close to its centre.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(after["joydelta"][i].get<double>(), 0.0) << c.name;
    EXPECT_EQ(after["touch"], false) << c.name;
    // Two positions one second apart, with height ignored. At the walking speed of about 5 units a
    // second a stuck stick would carry the player some 5 units, far beyond the 0.05 allowed.
    const json& p0 = (*objectAt(resumed, "Player"))["position"];
    const json& p1 = (*objectAt(later, "Player"))["position"];
    EXPECT_LT(std::hypot(p1[0].get<double>() - p0[0].get<double>(), p1[2].get<double>() - p0[2].get<double>()), 0.05)
        << c.name << ": the player walks by himself";
  }
}

// 1280 pixels of mouse turn the view half round; on the touch screen a swipe
// across its whole width does the same. At the 1280-pixel-wide headless
// screen a pixel is 0.140625 degrees either way.
TEST(InputAndPlayer, ADragOfFiftyPixelsTurnsTheViewOnceBySevenDegrees) {
  // The pad's place is needed only by the touch cases, but it is built into the table below, so it
  // is read before any case runs.
  json layout = touchLayout();
  ASSERT_FALSE(layout.is_discarded());
  const json* pad = objectAt(layout, kLookPad);
  ASSERT_NE(pad, nullptr);
  ASSERT_TRUE(pad->contains("screen_point"));
  const json& p = (*pad)["screen_point"];

  // The expected angles are absolute, which works because the view starts at yaw 0 and pitch 0.
  // Pointer moves name a place on the screen while mouse moves are relative: in "pad-two" the
  // stops at 30 and 50 add up to 50 pixels, not 80. Its 20 pixels upwards give a pitch of -2.8125,
  // as looking up is negative.
  struct Case {
    const char* name;
    std::string drag, args;
    double yaw, pitch;
  } cases[] = {
      {"pad", "pointer down " + at(p) + " 0\nwait 1\npointer move " + at(p, 50) + " 0\nwait 30\n",
       "--mobile --scene Sandbox", 50 * 0.140625, 0},
      // Two movements in one frame both count; a finger resting afterwards turns nothing.
      {"pad-two", "pointer down " + at(p) + " 0\nwait 1\npointer move " + at(p, 30) + " 0\npointer move " +
                      at(p, 50, 20) + " 0\nwait 30\n",
       "--mobile --scene Sandbox", 50 * 0.140625, -20 * 0.140625},
      {"mouse", "mouse move 50 0\nwait 30\n", "--scene Sandbox", 50 * 0.140625, 0},
      {"mouse-across", "mouse move 1280 0\nwait 30\n", "--scene Sandbox", 180, 0},
      // A burst no hand makes is capped at two turns, and the look goes on.
      {"mouse-burst", "mouse move 1e30 0\nwait 1\nmouse move 10 0\nwait 30\n", "--scene Sandbox",
       720 + 10 * 0.140625, 0},
  };
  for (const Case& c : cases) {
    auto dir = workDir(std::string("look-") + c.name);
    // The finger is not lifted in the touch cases. A movement applied again on each frame would
    // therefore show up between the two dumps, which are 30 waits apart.
    RunResult run = runProgram(dir, "wait 30\n" + c.drag + "dump looked.json\nwait 30\ndump rested.json\nquit\n", c.args);
    ASSERT_EQ(run.status, 0) << c.name << run.log;
    json looked = readJson(dir / "looked.json"), rested = readJson(dir / "rested.json");
    ASSERT_FALSE(looked.is_discarded()) << c.name;
    ASSERT_FALSE(rested.is_discarded()) << c.name;
    // The player's own rotation is not wrapped to one turn: the burst case expects 721.40625 here.
    EXPECT_NEAR(player(looked)["rotation"][1].get<double>(), c.yaw, 0.01) << c.name;
    EXPECT_NEAR(player(looked)["rotation"][0].get<double>(), c.pitch, 0.01) << c.name;
    EXPECT_NEAR(player(rested)["rotation"][1].get<double>(), c.yaw, 0.01) << c.name << ": counted once";
    // The camera's angle may come back within one turn, so only the difference modulo 360 counts:
    // 1.40625 against 721.40625 leaves 0.
    const json& cam = (*objectAt(rested, "Player/Camera"))["euler"];
    EXPECT_NEAR(degreesOf(cam[1].get<double>() - c.yaw), 0.0, 0.05) << c.name << ": the view turned that far";
  }
}

// Adding two directions without normalising them would make the diagonals about 1.41 times as
// fast, some 7.07 instead of 5. The 2 percent tolerance is far below that.
TEST(InputAndPlayer, WalkingDiagonallyIsAsFastAsWalkingStraight) {
  struct Case {
    const char* name;
    const char* keys;
  } cases[] = {{"W", "key down W\n"}, {"W+D", "key down W\nkey down D\n"}, {"S+A", "key down S\nkey down A\n"}};
  // Zero means not measured yet. The first case sets the yardstick for the others, so W alone has
  // to stay first in the table.
  double straight = 0;
  for (const Case& c : cases) {
    auto dir = workDir(std::string("walk-") + c.name);
    RunResult run = runProgram(dir, std::string("wait 30\n") + c.keys + "wait 60\ndump walking.json\nquit\n", "--scene Sandbox");
    ASSERT_EQ(run.status, 0) << c.name << run.log;
    json walking = readJson(dir / "walking.json");
    ASSERT_FALSE(walking.is_discarded()) << c.name;
    const double speed = horizontalSpeed(walking);
    if (straight == 0) {
      straight = speed;
      EXPECT_NEAR(straight, 5.0, 0.1) << "playerSpeed";
    } else {
      EXPECT_NEAR(speed, straight, 0.02 * straight) << c.name;
    }
  }
}

TEST(InputAndPlayer, AfterTheRagdollThePlayerStandsUpWithTheViewLevel) {
  auto dir = workDir("ragdoll-up");
  // G is pressed once to go limp and once to get up. W is held for two seconds in between because
  // the push is what tips the body. The last dump follows the release of W with no wait, so it
  // still catches the walking speed.
  const std::string script =
      "wait 30\n"
      "key press G\n"
      "wait 2\n"
      "key down W\n"
      "wait 120\n"
      "key up W\n"
      "wait 10\n"
      "dump fallen.json\n"
      "key press G\n"
      "wait 60\n"  // one second
      "dump up.json\n"
      "key down W\n"
      "wait 60\n"
      "key up W\n"
      "dump walked.json\n"
      "quit\n";
  RunResult run = runProgram(dir, script, "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  json fallen = readJson(dir / "fallen.json"), up = readJson(dir / "up.json"), walked = readJson(dir / "walked.json");
  for (const json* d : {&fallen, &up, &walked}) ASSERT_FALSE(d->is_discarded());

  const json* body = objectAt(fallen, "Player");
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(player(fallen)["ragdoll"], true);
  // Free rotation is what lets the walk topple the body; the end of the test wants it frozen
  // again.
  EXPECT_EQ((*component(*body, "Rigidbody"))["fields"]["freeze_rotation"], false);
  EXPECT_GT(tiltFromUpright((*body)["euler"]), 30.0) << "the walk tipped the body over";

  const json* stood = objectAt(up, "Player");
  EXPECT_EQ(player(up)["ragdoll"], false);
  EXPECT_EQ(player(up)["standing_up"], false) << "done within the second";
  EXPECT_LT(tiltFromUpright((*stood)["euler"]), 5.0) << (*stood)["euler"];
  const json& cam = (*objectAt(up, "Player/Camera"))["euler"];
  // Roll goes through degreesOf because a hair below zero may be reported as nearly 360.
  EXPECT_NEAR(degreesOf(cam[2].get<double>()), 0.0, 0.01) << "the camera's roll";
  EXPECT_EQ((*component(*stood, "Rigidbody"))["fields"]["freeze_rotation"], true) << "frozen upright";

  // On his feet again: he walks as before.
  EXPECT_GT(horizontalSpeed(walked), 4.0);
  EXPECT_LT(tiltFromUpright((*objectAt(walked, "Player"))["euler"]), 5.0);
}

}  // namespace bw::e2e

// The alternate walkers through the real program: a copy of the assets in
// which Sandbox instances the "Walkers" template beside its "Player". Tab
// cycles the body; each body walks, and the figure plays its triggers.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "ProgramRun.h"

namespace bw::e2e {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

const char* const kBodies[] = {"Player", "Walkers/Rigidbody1", "Walkers/CharacterWalker", "Walkers/GravityWalker",
                               "Walkers/Figure"};

// The assets folder copied into `dir`, its Sandbox with the walkers.
std::string assetsWithWalkers(const fs::path& dir) {
  const fs::path copy = dir / "assets";
  fs::copy(fs::path(BRASSWICK_SOURCE_DIR) / "assets", copy, fs::copy_options::recursive);
  json sandbox = readJson(copy / "scenes" / "Sandbox.json");
  sandbox["objects"].push_back({{"template", "Walkers"}, {"name", "Walkers"}});
  std::ofstream(copy / "scenes" / "Sandbox.json") << sandbox.dump(1);
  return "--assets '" + copy.string() + "' --scene Sandbox";
}

// The one of the five bodies active in `dump`, or "" when not exactly one is.
std::string activeBody(const json& dump) {
  std::string found;
  for (const char* path : kBodies) {
    if (!activeAt(dump, path)) continue;
    if (!found.empty()) return "";
    found = path;
  }
  return found;
}

V3 positionOf(const json& dump, const std::string& path) { return vec((*objectAt(dump, path))["position"]); }

// The world heading (degrees) of the first camera at or below `path`.
double bodyHeading(const json& dump, const std::string& path) {
  for (const auto& o : dump["objects"]) {
    const std::string p = o["path"].get<std::string>();
    if ((p == path || p.rfind(path + "/", 0) == 0) && component(o, "Camera")) return o["euler"][1].get<double>();
  }
  return 0;
}

}  // namespace

TEST(WalkersOnSandbox, TabCyclesTheBodiesAndEachOneWalks) {
  auto dir = workDir("walkers-tab");
  const std::string script =
      "wait 30\n"
      "key down W\nwait 40\nkey up W\nwait 20\n"
      "dump player.json\n"
      "key press Tab\nwait 5\n"
      "dump rigidbody1.json\n"
      "key down W\nwait 40\nkey up W\nwait 5\n"
      "dump rigidbody1-walked.json\n"
      "key press Space\nwait 6\n"
      "dump rigidbody1-jump.json\n"
      "key press F\nwait 3\n"
      "dump rigidbody1-fly.json\n"
      "key press F\nwait 60\n"
      "dump rigidbody1-landed.json\n"
      "key press Tab\nwait 5\n"
      "dump capsule.json\n"
      "key down LeftShift\nkey down W\nwait 40\n"
      "dump sprint.json\n"
      "key up W\nkey up LeftShift\n"
      "key press V\nwait 3\n"
      "dump flight.json\n"
      "key press V\nwait 30\n"
      "key press Tab\nwait 5\n"
      "dump gravity.json\n"
      "key press Space\nwait 8\n"
      "dump gravity-jump.json\n"
      "wait 60\n"
      "key press Tab\nwait 5\n"
      "dump figure.json\n"
      "key press 2\nwait 12\n"
      "dump figure-use2.json\n"
      "wait 90\n"
      "key press Tab\nwait 5\n"
      "dump back.json\n"
      "quit\n";
  RunResult run = runProgram(dir, script, assetsWithWalkers(dir));
  ASSERT_EQ(run.status, 0) << run.log;
  auto load = [&](const char* name) {
    json d = readJson(dir / name);
    EXPECT_FALSE(d.is_discarded()) << name;
    return d;
  };
  const json player = load("player.json"), rb1 = load("rigidbody1.json"), rb1Walked = load("rigidbody1-walked.json"),
             rb1Jump = load("rigidbody1-jump.json"), rb1Fly = load("rigidbody1-fly.json"),
             rb1Landed = load("rigidbody1-landed.json"), capsule = load("capsule.json"), sprint = load("sprint.json"), flight = load("flight.json"),
             gravity = load("gravity.json"), gravityJump = load("gravity-jump.json"), figure = load("figure.json"),
             use2 = load("figure-use2.json"), back = load("back.json");

  EXPECT_EQ(activeBody(player), "Player");
  const V3 start = positionOf(player, "Player");
  EXPECT_GT(start.z, 1.5);  // the regular player walked forward

  // Each switch: one body, standing where the last one stood.
  struct Switch {
    const json* dump;
    const char* body;
    const json* before;
    const char* beforeBody;
  };
  const Switch switches[] = {{&rb1, kBodies[1], &player, kBodies[0]},
                             {&capsule, kBodies[2], &rb1Landed, kBodies[1]},
                             {&back, kBodies[0], &use2, kBodies[4]}};
  for (const Switch& s : switches) {
    EXPECT_EQ(activeBody(*s.dump), s.body);
    const V3 was = positionOf(*s.before, s.beforeBody), now = positionOf(*s.dump, s.body);
    EXPECT_LT(std::hypot(now.x - was.x, now.z - was.z), 0.3) << s.body;
  }
  EXPECT_EQ(activeBody(gravity), kBodies[3]);
  EXPECT_EQ(activeBody(figure), kBodies[4]);

  // The body that turns with the view walked on from the player's place.
  EXPECT_GT(positionOf(rb1Walked, kBodies[1]).z - positionOf(rb1, kBodies[1]).z, 1.5);
  // The HUD's Space and F reach the body in use, not the hidden player.
  EXPECT_GT((*component(*objectAt(rb1Jump, kBodies[1]), "Rigidbody"))["fields"]["velocity"][1].get<double>(), 1.0);
  EXPECT_EQ(fieldsAt(rb1Fly, kBodies[1], "PlayerControllerRigidbody1")["fly"], true);
  EXPECT_EQ(fieldsAt(rb1Fly, "Player", "PlayerControllerRigidbody")["fly"], false);
  EXPECT_EQ(fieldsAt(back, "Player", "PlayerControllerRigidbody")["fly"], false);
  // No jump left waiting from the Space presses made on the other bodies.
  EXPECT_LT((*component(*objectAt(back, "Player"), "Rigidbody"))["fields"]["velocity"][1].get<double>(), 1.0);
  // Sprinting on the capsule: sprint speed, stamina spent.
  const json& sprinting = fieldsAt(sprint, kBodies[2], "PlayerController");
  EXPECT_FLOAT_EQ(sprinting["currentSpeed"].get<float>(), 9.0f);
  EXPECT_LT(sprinting["currentTimeSprint"].get<float>(), 5.0f);
  EXPECT_EQ(fieldsAt(flight, kBodies[2], "PlayerController")["flight"], true);
  // The gravity walker jumps off the ground.
  const json& rb = (*component(*objectAt(gravityJump, kBodies[3]), "Rigidbody"))["fields"];
  EXPECT_GT(rb["velocity"][1].get<double>(), 1.0);
  // The figure stands on the floor and plays "Use_2" on key 2.
  EXPECT_EQ(fieldsAt(use2, kBodies[4], "Animator")["state"], "Use_2");
  EXPECT_TRUE(activeAt(figure, "Walkers/FigureView/Camera"));
  EXPECT_FALSE(activeAt(back, "Walkers/FigureView/Camera"));
}

TEST(WalkersOnSandbox, OnATouchScreenTheHudButtonSwitchesTheBody) {
  auto dir = workDir("walkers-touch");
  // The mouse stands in for the finger: the capsule's first frame must not
  // lock it away from the button.
  const std::string next = "click HUD/PlayPanel/BodySwitch\nwait 5\n";
  std::string script = "wait 30\ndump before.json\n";
  for (int i = 1; i <= 5; ++i) script += next + "dump after" + std::to_string(i) + ".json\n";
  script += "quit\n";
  RunResult run = runProgram(dir, script, "--mobile " + assetsWithWalkers(dir));
  ASSERT_EQ(run.status, 0) << run.log;
  const json before = readJson(dir / "before.json");
  EXPECT_TRUE(activeAt(before, "HUD/PlayPanel/BodySwitch"));
  EXPECT_EQ(activeBody(before), "Player");
  for (int i = 1; i <= 5; ++i) {
    const json after = readJson(dir / ("after" + std::to_string(i) + ".json"));
    EXPECT_EQ(activeBody(after), kBodies[i % 5]) << "press " << i;
    EXPECT_FALSE(after["cursor_locked"].get<bool>()) << "press " << i;
  }
}

// The figure's own keys are its moves alone: Z flinches without taking back
// the last spawn, X falls without turning gravity, a held 1 plays "Use_1"
// without holding the keypad's 1.
TEST(WalkersOnSandbox, TheFiguresKeysNeverReachTheMapsKeys) {
  auto dir = workDir("walkers-figure-keys");
  const std::string script =
      "wait 30\n"
      "set Player PlayerControllerRigidbody.rotation [60, 0, 0]\nwait 10\n"
      "call Services GameManager.Buld Chair\nwait 30\n"
      "key press Tab\nwait 3\nkey press Tab\nwait 3\nkey press Tab\nwait 3\nkey press Tab\nwait 5\n"
      "dump figure.json\n"
      "key down 1\nwait 12\ndump one.json\nkey up 1\nwait 90\n"
      "key press Z\nwait 12\ndump z.json\nwait 90\n"
      "key press X\nwait 12\ndump x.json\n"
      "key press Tab\nwait 5\n"
      "key down 1\nwait 3\ndump player-one.json\nkey up 1\nwait 3\n"
      "key press Z\nwait 3\ndump player-z.json\n"
      "quit\n";
  RunResult run = runProgram(dir, script, assetsWithWalkers(dir));
  ASSERT_EQ(run.status, 0) << run.log;
  const json figure = readJson(dir / "figure.json"), one = readJson(dir / "one.json"), z = readJson(dir / "z.json"),
             x = readJson(dir / "x.json"), playerOne = readJson(dir / "player-one.json"),
             playerZ = readJson(dir / "player-z.json");
  ASSERT_EQ(activeBody(figure), kBodies[4]);
  ASSERT_NE(objectAt(figure, "Chair"), nullptr);

  EXPECT_EQ(fieldsAt(one, kBodies[4], "Animator")["state"], "Use_1");
  EXPECT_EQ(fieldsOf(one, "KeyButton")["buttons_down"][1], false) << "the keypad's 1 stays up";
  EXPECT_EQ(fieldsAt(z, kBodies[4], "Animator")["state"], "Damage");
  EXPECT_NE(objectAt(z, "Chair"), nullptr) << "Z flinched and took nothing back";
  EXPECT_EQ(fieldsAt(x, kBodies[4], "Animator")["state"], "Death");
  EXPECT_NEAR(x["gravity"][0].get<double>(), 0.0, 1e-6) << "X fell and left gravity alone";
  EXPECT_NEAR(x["gravity"][1].get<double>(), -9.81, 1e-5);

  // Back in the regular body the same keys are the map's again.
  ASSERT_EQ(activeBody(playerOne), kBodies[0]);
  EXPECT_EQ(fieldsOf(playerOne, "KeyButton")["buttons_down"][1], true);
  EXPECT_EQ(objectAt(playerZ, "Chair"), nullptr) << "Z takes back the spawn";
}

// A body's look is its own speed times the player's Sensitivity over its
// default 10: at 20, a mouse move turns every body twice as far as at 10.
TEST(WalkersOnSandbox, EveryBodyFollowsTheSensitivitySetting) {
  auto dir = workDir("walkers-sensitivity");
  std::string script = "wait 30\n";
  for (int body = 1; body <= 3; ++body) {
    const std::string n = std::to_string(body);
    script += "key press Tab\nwait 5\n"
              "call HUD/Settings SettingsMenu.SetSensitivity 10\nwait 2\n"
              "dump a" + n + ".json\nmouse move 100 0\nwait 3\ndump b" + n + ".json\n"
              "call HUD/Settings SettingsMenu.SetSensitivity 20\nwait 2\n"
              "mouse move 100 0\nwait 3\ndump c" + n + ".json\n";
  }
  script += "quit\n";
  RunResult run = runProgram(dir, script, assetsWithWalkers(dir));
  ASSERT_EQ(run.status, 0) << run.log;
  const char* components[] = {"", "PlayerControllerRigidbody1", "PlayerController", "GravityFPSWalker"};
  // Degrees for 100 pixels (10 units of the mouse axis) at the default sensitivity.
  const double expected[] = {0, 10 * 10 * 0.140625, 10, 10};
  for (int body = 1; body <= 3; ++body) {
    SCOPED_TRACE(kBodies[body]);
    const std::string n = std::to_string(body);
    const json a = readJson(dir / ("a" + n + ".json")), b = readJson(dir / ("b" + n + ".json")),
               c = readJson(dir / ("c" + n + ".json"));
    ASSERT_EQ(activeBody(a), kBodies[body]);
    auto yaw = [&](const json& d) { return fieldsAt(d, kBodies[body], components[body])["rotation"][1].get<double>(); };
    const double atTen = yaw(b) - yaw(a), atTwenty = yaw(c) - yaw(b);
    EXPECT_NEAR(atTen, expected[body], 1e-3);
    EXPECT_NEAR(atTwenty, 2 * expected[body], 1e-3);
  }
}

// On a touch screen every body walks with the stick and looks with the pad
// (the figure has no look of its own: its camera follows it).
TEST(WalkersOnSandbox, OnATouchScreenEveryBodyWalksWithTheStickAndLooksWithThePad) {
  auto dir = workDir("walkers-touch-walk");
  const std::string args = "--mobile " + assetsWithWalkers(dir);
  RunResult layoutRun = runProgram(dir, "wait 30\ndump layout.json\nquit\n", args);
  ASSERT_EQ(layoutRun.status, 0) << layoutRun.log;
  const json layout = readJson(dir / "layout.json");
  const json* stick = objectAt(layout, "HUD/PlayPanel/TouchControls/Stick");
  const json* pad = objectAt(layout, "HUD/PlayPanel/TouchControls/LookPad");
  ASSERT_TRUE(stick && stick->contains("screen_point") && pad && pad->contains("screen_point"));
  auto at = [](const json& p, double dx, double dy) {
    return std::to_string(p[0].get<double>() + dx) + " " + std::to_string(p[1].get<double>() + dy);
  };
  const json& s = (*stick)["screen_point"];
  const json& l = (*pad)["screen_point"];
  std::string script = "wait 30\n";
  for (int body = 1; body <= 4; ++body) {
    const std::string n = std::to_string(body);
    script += "click HUD/PlayPanel/BodySwitch\nwait 30\ndump a" + n + ".json\n"
              "pointer down " + at(s, 0, 0) + " 1\nwait 2\npointer move " + at(s, 0, 60) + " 1\nwait 40\n"
              "pointer up " + at(s, 0, 60) + " 1\nwait 10\n"
              "pointer down " + at(l, 0, 0) + " 2\nwait 1\npointer move " + at(l, 50, 0) + " 2\nwait 5\n"
              "pointer up " + at(l, 50, 0) + " 2\nwait 30\ndump b" + n + ".json\n";
  }
  script += "quit\n";
  RunResult run = runProgram(dir, script, args);
  ASSERT_EQ(run.status, 0) << run.log;
  for (int body = 1; body <= 4; ++body) {
    SCOPED_TRACE(kBodies[body]);
    const std::string n = std::to_string(body);
    const json a = readJson(dir / ("a" + n + ".json")), b = readJson(dir / ("b" + n + ".json"));
    ASSERT_EQ(activeBody(a), kBodies[body]);
    const V3 from = positionOf(a, kBodies[body]), to = positionOf(b, kBodies[body]);
    EXPECT_GT(std::hypot(to.x - from.x, to.z - from.z), 1.0) << "the stick walks it";
    if (body == 4) continue;
    const double turned = std::remainder(bodyHeading(b, kBodies[body]) - bodyHeading(a, kBodies[body]), 360.0);
    EXPECT_GT(turned, 3.0) << "the pad turns its view right";
  }
}

TEST(WalkersOnSandbox, LeavingTheMapFromAnotherBodyEndsCleanly) {
  auto dir = workDir("walkers-leave");
  RunResult run = runProgram(dir,
                             "wait 20\nkey press Tab\nwait 3\nkey press Tab\nwait 3\nscene Menu\nwait 10\n"
                             "scene Sandbox\nwait 10\ndump again.json\nquit\n",
                             assetsWithWalkers(dir));
  ASSERT_EQ(run.status, 0) << run.log;
  const json again = readJson(dir / "again.json");
  EXPECT_EQ(again["scene"], "Sandbox");
  EXPECT_EQ(activeBody(again), "Player");  // a fresh map starts in the regular body
  EXPECT_EQ(run.log.find("back in"), std::string::npos);  // nobody handed back while the map went
}

TEST(WalkersOnSandbox, TheShippedSandboxHasNoBodyButton) {
  auto dir = workDir("walkers-none");
  RunResult run = runProgram(dir, "wait 10\ndump d.json\nkey press Tab\nwait 3\ndump tab.json\nquit\n",
                             "--mobile --scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  const json d = readJson(dir / "d.json"), tab = readJson(dir / "tab.json");
  EXPECT_FALSE(activeAt(d, "HUD/PlayPanel/BodySwitch"));
  EXPECT_TRUE(activeAt(tab, "Player"));
}

}  // namespace bw::e2e

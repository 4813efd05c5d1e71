// What the guns tell the player, through the real program on Sandbox driven
// the desktop way: the gravity gun's caption names its mode and B switches
// it, R turns a held object in either mode, a held object is tinted with a
// beam to it and sounds on grab, drop and freeze, a refused weapon switch
// says why; the tool gun tints what it would act on, and a weld shows both
// parts it joined and sounds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ProgramRun.h"

namespace bw::e2e {
namespace {

using nlohmann::json;

const char* kGun = "Player/Camera/Weapons/GravityGun";
const char* kCaption = "HUD/ToolTips/GravityPanel/Caption";
const char* kHint = "HUD/ToolTips/GravityPanel/Hint";

// The alpha of the highlight on the first mesh of the object at `path`.
double markOf(const json& dump, const std::string& path) {
  const json& f = fieldsAt(dump, path + "/Body", "MeshRenderer");
  return f.contains("highlight") ? f["highlight"][3].get<double>() : -1;
}

// The same by the object's id, which stays when sibling paths shift.
const json* objectById(const json& dump, const json& id) {
  for (const json& o : dump["objects"])
    if (o["id"] == id) return &o;
  return nullptr;
}
double markOfId(const json& dump, const json& id) {
  for (const json& o : dump["objects"])
    if (o["parent"] == id && o["name"] == "Body")
      if (const json* r = component(o, "MeshRenderer")) return (*r)["fields"]["highlight"][3].get<double>();
  return -1;
}

double yawOf(const json& dump, const std::string& path) {
  const json* o = objectAt(dump, path);
  return o ? (*o)["euler"][1].get<double>() : NAN;
}

double angleGap(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 360.0);
  return std::min(d, 360.0 - d);
}

// A block 3 m ahead; the view looks down at it.
const std::string kBlockAhead = "wait 30\ncall Services GameManager.Buld Block_1x1\nwait 90\n" + look(20.1, 0);

TEST(GravityGunMode, TheCaptionNamesTheModeAndBSwitchesIt) {
  auto dir = workDir("gravity-mode");
  RunResult run = runProgram(dir,
                             kBlockAhead +
                                 "dump carry.json\n"
                                 "key press B\nwait 2\ndump build.json\n"
                                 "mouse click Left\nwait 5\n"
                                 "key press B\nwait 2\ndump holding.json\n"  // no switch while holding
                                 "mouse click Left\nwait 5\n"
                                 "key press B\nwait 2\ndump back.json\n"
                                 "pad connect\nwait 2\npad press rightstick\nwait 3\ndump pad.json\n"
                                 "key press Y\nwait 3\ndump toolgun.json\n"
                                 "quit\n",
                             "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  json carry = readJson(dir / "carry.json"), build = readJson(dir / "build.json"),
       holding = readJson(dir / "holding.json"), back = readJson(dir / "back.json"),
       toolgun = readJson(dir / "toolgun.json"), pad = readJson(dir / "pad.json");
  for (const json* d : {&carry, &build, &holding, &back, &toolgun, &pad}) ASSERT_FALSE(d->is_discarded());

  EXPECT_TRUE(activeAt(carry, "HUD/ToolTips/GravityPanel")) << "shown with the gravity gun in hand";
  EXPECT_EQ(textAt(carry, kCaption), "Gravity gun: carry");
  EXPECT_EQ(textAt(carry, kHint), "Left button: grab, thrown when let go   B: build mode");
  EXPECT_EQ(fieldsAt(carry, kGun, "GraviPushka")["mode"], 0);
  EXPECT_EQ(textAt(carry, "HUD/PlayPanel/ActionPanel/Mode/Label"), "Carry");

  EXPECT_EQ(fieldsAt(build, kGun, "GraviPushka")["mode"], 1) << "B: building mode";
  EXPECT_EQ(textAt(build, kCaption), "Gravity gun: build");
  EXPECT_EQ(textAt(build, "HUD/PlayPanel/ActionPanel/Mode/Label"), "Build");

  EXPECT_EQ(fieldsAt(holding, kGun, "GraviPushka")["take"], true);
  EXPECT_EQ(fieldsAt(holding, kGun, "GraviPushka")["mode"], 1) << "the mode stays while holding";
  EXPECT_EQ(textAt(holding, kHint), "Left: drop   Right: freeze   R: turn it   Wheel: farther/nearer");

  EXPECT_EQ(fieldsAt(back, kGun, "GraviPushka")["mode"], 0) << "B again, once let go: carrying";
  EXPECT_EQ(fieldsAt(pad, kGun, "GraviPushka")["mode"], 1) << "a click of the gamepad's right stick";
  EXPECT_FALSE(activeAt(toolgun, "HUD/ToolTips/GravityPanel")) << "hidden with the tool gun in hand";
  EXPECT_TRUE(activeAt(toolgun, "HUD/ToolTips/Panel"));
}

// On a touch screen the action panel's mode button does what B does, and
// the caption names the touch controls.
TEST(GravityGunMode, TheTouchPanelsModeButtonSwitchesTheMode) {
  auto dir = workDir("gravity-mode-touch");
  RunResult run = runProgram(dir,
                             "wait 30\ndump before.json\n"
                             "click HUD/PlayPanel/ActionPanel/Mode\nwait 3\ndump after.json\nquit\n",
                             "--scene Sandbox --mobile");
  ASSERT_EQ(run.status, 0) << run.log;
  json before = readJson(dir / "before.json"), after = readJson(dir / "after.json");
  ASSERT_FALSE(before.is_discarded());
  ASSERT_FALSE(after.is_discarded());
  EXPECT_EQ(textAt(before, kHint), "Fire: grab, thrown when let go   Mode: build mode");
  EXPECT_EQ(fieldsAt(after, kGun, "GraviPushka")["mode"], 1);
  EXPECT_EQ(textAt(after, "HUD/PlayPanel/ActionPanel/Mode/Label"), "Build");
  EXPECT_EQ(textAt(after, kCaption), "Gravity gun: build");
  EXPECT_EQ(textAt(after, kHint), "Fire: grab, held still   Mode: carry mode");
}

// R while holding turns the object with the mouse in the gravity gun's
// first mode, carrying, and the view stays; R again gives the view back.
TEST(GravityGunMode, RTurnsTheHeldObjectInTheCarryModeTheGunStartsIn) {
  auto dir = workDir("gravity-rotate");
  RunResult run = runProgram(dir,
                             kBlockAhead +
                                 "mouse click Left\nwait 20\n"
                                 "dump held.json\n"
                                 "key press R\nwait 2\n"
                                 "mouse move 30 0\nwait 1\nmouse move 30 0\nwait 1\nmouse move 30 0\nwait 1\n"
                                 "mouse move 30 0\nwait 1\nmouse move 30 0\nwait 1\nmouse move 30 0\nwait 10\n"
                                 "dump turned.json\n"
                                 "key press R\nwait 2\n"
                                 "mouse move 60 0\nwait 20\n"
                                 "dump looked.json\n"
                                 "quit\n",
                             "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  json held = readJson(dir / "held.json"), turned = readJson(dir / "turned.json"),
       looked = readJson(dir / "looked.json");
  for (const json* d : {&held, &turned, &looked}) ASSERT_FALSE(d->is_discarded());
  ASSERT_EQ(fieldsAt(held, kGun, "GraviPushka")["mode"], 0) << "carry mode, as the gun starts";
  ASSERT_EQ(fieldsAt(held, kGun, "GraviPushka")["take"], true) << run.log;

  EXPECT_GT(angleGap(yawOf(turned, "Block_1x1"), yawOf(held, "Block_1x1")), 15.0) << "the block turned";
  EXPECT_LT(angleGap(yawOf(turned, "Player/Camera"), yawOf(held, "Player/Camera")), 1.0) << "the view did not";
  EXPECT_EQ(textAt(turned, kHint), "The mouse turns what you hold   R: look again");
  EXPECT_GT(angleGap(yawOf(looked, "Player/Camera"), yawOf(turned, "Player/Camera")), 5.0) << "R again: the view turns";
}

// A held object is tinted, a beam runs to it, and grab, freeze and drop
// each sound; Y while holding keeps the gun and the caption says why.
TEST(GravityGunHold, TheHeldObjectIsTintedWithABeamAndSoundsAndARefusedSwitchSaysWhy) {
  auto dir = workDir("gravity-hold");
  RunResult run = runProgram(dir,
                             kBlockAhead +
                                 "dump idle.json\n"
                                 "mouse click Left\nwait 2\n"
                                 "dump grabbed.json\n"
                                 "key press Y\nwait 2\n"
                                 "dump refused.json\n"
                                 "mouse click Right\nwait 2\n"
                                 "dump frozen.json\n"
                                 "mouse click Left\nwait 2\nmouse click Left\nwait 2\n"
                                 "dump dropped.json\n"
                                 "wait 200\n"
                                 "dump later.json\n"
                                 "quit\n",
                             "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  json idle = readJson(dir / "idle.json"), grabbed = readJson(dir / "grabbed.json"),
       refused = readJson(dir / "refused.json"), frozen = readJson(dir / "frozen.json"),
       dropped = readJson(dir / "dropped.json"), later = readJson(dir / "later.json");
  for (const json* d : {&idle, &grabbed, &refused, &frozen, &dropped, &later}) ASSERT_FALSE(d->is_discarded());
  const std::string beam = std::string(kGun) + "/Beam";
  auto sound = [&](const json& d) { return fieldsAt(d, kGun, "AudioSource"); };

  EXPECT_EQ(markOf(idle, "Block_1x1"), 0);
  EXPECT_FALSE(activeAt(idle, beam));

  EXPECT_NEAR(markOf(grabbed, "Block_1x1"), 0.5, 1e-3) << "held: tinted";
  ASSERT_TRUE(activeAt(grabbed, beam)) << "and a beam to it";
  // The beam stands between the gun's core and the point it holds the
  // block by, on the block's near face: it reaches from the one to the other.
  const json* b = objectAt(grabbed, beam);
  const V3 middle = vec((*b)["position"]);
  const double length = (*b)["local_scale"][1].get<double>();
  const V3 core = vec((*objectAt(grabbed, std::string(kGun) + "/Model/Core"))["position"]);
  const V3 block = vec((*objectAt(grabbed, "Block_1x1"))["position"]);
  EXPECT_NEAR((middle - core).length(), length / 2, 0.05) << "it starts at the core";
  const V3 end = core + (middle - core) * 2.0;
  EXPECT_LT((end - block).length(), 0.9) << "and ends on the block, within its half size";
  EXPECT_GT(length, 1.5);
  EXPECT_EQ(sound(grabbed)["clip"], "GravityGrab");
  EXPECT_EQ(sound(grabbed)["isPlaying"], true);

  EXPECT_EQ(fieldsOf(refused, "WeaponManager")["numberWeapon"], 0) << "no switch while holding";
  EXPECT_EQ(textAt(refused, kHint), "Drop what you hold first (left button): no weapon switch while holding");

  EXPECT_EQ(sound(frozen)["clip"], "GravityFreeze");
  EXPECT_EQ(sound(frozen)["isPlaying"], true);
  EXPECT_EQ(markOf(frozen, "Block_1x1"), 0) << "frozen: no longer held";
  EXPECT_FALSE(activeAt(frozen, beam));

  EXPECT_EQ(sound(dropped)["clip"], "GravityDrop");
  EXPECT_EQ(sound(dropped)["isPlaying"], true);
  EXPECT_EQ(markOf(dropped, "Block_1x1"), 0);

  EXPECT_EQ(sound(later)["isPlaying"], false) << "each sound is short";
  EXPECT_NE(textAt(later, kHint).find("Left button: grab"), std::string::npos) << "the refusal went by";
}

// Three identical blocks side by side: in every tool mode that acts on an
// object the one under the crosshair is tinted and no other; a weld shows
// both parts it joined, and sounds.
TEST(ToolGunAim, TheObjectUnderTheCrosshairIsMarkedAndAWeldShowsBothParts) {
  auto dir = workDir("toolgun-aim");
  std::string script = "wait 30\n" + look(0, -30) + "call Services GameManager.Buld Block_1x1\nwait 20\n" +
                       look(0, 0) + "call Services GameManager.Buld Block_1x1\nwait 20\n" + look(0, 30) +
                       "call Services GameManager.Buld Block_1x1\nwait 90\n"
                       "key press Y\nwait 3\n" +
                       look(20.1, 0);
  for (int m : {0, 1, 2, 3, 4, 5, 6})
    script += "call Services GUIManager.SetToolMode " + std::to_string(m) + "\nwait 2\ndump mode" + std::to_string(m) +
              ".json\n";
  script += "call Services GUIManager.SetToolMode 1\nwait 2\nmouse click Left\nwait 2\n" + look(20.1, 30) +
            "dump second.json\n"
            "mouse click Left\nwait 2\n"
            "dump welded.json\n"
            "wait 90\n"
            "dump after.json\n"
            "quit\n";
  RunResult run = runProgram(dir, script, "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;

  // The blocks from left to right, by their ids, which outlast their paths.
  json mode0 = readJson(dir / "mode0.json");
  ASSERT_FALSE(mode0.is_discarded());
  std::vector<const json*> found;
  for (const json& o : mode0["objects"])
    if (o["name"] == "Block_1x1" && o["parent"].is_null()) found.push_back(&o);
  ASSERT_EQ(found.size(), 3u);
  std::sort(found.begin(), found.end(), [](const json* a, const json* b) {
    return (*a)["position"][0].get<double>() < (*b)["position"][0].get<double>();
  });
  const json left = (*found[0])["id"], middle = (*found[1])["id"], right = (*found[2])["id"];

  // Modes that act on what is aimed at mark the middle block only; none and
  // dynamite (which goes where the shot lands) mark nothing.
  for (int m : {0, 1, 2, 3, 4, 5, 6}) {
    json d = readJson(dir / ("mode" + std::to_string(m) + ".json"));
    ASSERT_FALSE(d.is_discarded());
    const bool acts = m >= 1 && m <= 5;
    EXPECT_NEAR(markOfId(d, middle), acts ? 0.28 : 0.0, 1e-3) << "mode " << m;
    EXPECT_EQ(markOfId(d, left), 0) << "mode " << m;
    EXPECT_EQ(markOfId(d, right), 0) << "mode " << m;
  }

  json second = readJson(dir / "second.json"), welded = readJson(dir / "welded.json"),
       after = readJson(dir / "after.json");
  for (const json* d : {&second, &welded, &after}) ASSERT_FALSE(d->is_discarded());
  EXPECT_NEAR(markOfId(second, middle), 0.6, 1e-3) << "the first pick";
  EXPECT_NEAR(markOfId(second, right), 0.28, 1e-3) << "the second under the crosshair";
  EXPECT_EQ(markOfId(second, left), 0);

  // Joined: the middle block hangs under the right one; both show as joined.
  const json* joined = objectById(welded, middle);
  ASSERT_NE(joined, nullptr);
  EXPECT_EQ((*joined)["parent"], right) << "the middle block welded into the right one";
  EXPECT_NEAR(markOfId(welded, middle), 0.7, 1e-3);
  EXPECT_NEAR(markOfId(welded, right), 0.7, 1e-3);
  EXPECT_EQ(markOfId(welded, left), 0) << "the left block had no part in it";
  EXPECT_EQ(fieldsAt(welded, "Player/Camera/Weapons/ToolGun/WeldSound", "AudioSource")["isPlaying"], true);
  // A moment later the joined group is the weld tool's next candidate.
  EXPECT_NEAR(markOfId(after, middle), 0.28, 1e-3);
  EXPECT_NEAR(markOfId(after, right), 0.28, 1e-3);
}

}  // namespace
}  // namespace bw::e2e

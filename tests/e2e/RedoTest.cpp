// Taking back and redoing through the real program on the Sandbox map:
// two boxes spawned from the catalogue and welded with the tool gun, Z
// twice, Shift+Z twice; a spawn after Z empties the redo list.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

#include "ProgramRun.h"

namespace bw::e2e {
namespace {

using nlohmann::json;


// A 1x1 box 3 m ahead, then a 2x1 box 2.5 m to its right; the tool gun in
// hand; A welded into B (the first pick A from 2.5 m to the right, then B).
const std::string kSpawnWeld = std::string(
                                   "wait 30\n"
                                   "call Services GameManager.Buld Block_1x1\n"
                                   "wait 20\n"
                                   "key down D\n"
                                   "wait 30\n"
                                   "key up D\n"
                                   "wait 40\n"
                                   "call Services GameManager.Buld Block_2x1\n"
                                   "wait 60\n"
                                   "key press Y\n"
                                   "wait 3\n"
                                   "call Services GUIManager.SetToolMode 1\n") +
                               look(15.8, -39.4) + "wait 3\nmouse click Left\nwait 3\n" + look(19.8, 0) +
                               "wait 3\nmouse click Left\nwait 60\n";

const char* kTakeBackTwice = "key press Z\nwait 3\nkey press Z\nwait 3\n";
const char* kRedoTwice =
    "key down LeftShift\n"
    "key press Z\nwait 3\n"
    "key press Z\nwait 3\n"
    "key up LeftShift\n";

// The objects the player built: the map's buildable layer.
std::map<std::string, const json*> built(const json& dump) {
  std::map<std::string, const json*> out;
  for (const auto& o : dump["objects"])
    if (o["layer"] == "Object") out[o["path"].get<std::string>()] = &o;
  return out;
}

std::string pathOfId(const json& dump, const json& id) {
  if (id.is_null()) return "<root>";
  for (const auto& o : dump["objects"])
    if (o["id"] == id) return o["path"];
  return "<missing>";
}

// Degrees apart, across the wrap at 360.
double angleApart(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 360.0);
  return std::min(d, 360.0 - d);
}

const json& bodyOf(const json& o) {
  static const json kNone = json::object();
  const json* body = component(o, "Rigidbody");
  return body ? (*body)["fields"] : kNone;
}

// Spawn, weld, Z Z, Shift+Z Shift+Z on the Sandbox map; the dumps before
// the two Z presses and after the redo, in `dir`.
void weldTakenBackAndRedone(const std::filesystem::path& dir, const std::string& afterWeld) {
  const std::string script = kSpawnWeld + afterWeld + "dump before.json\n" + kTakeBackTwice + "dump undone.json\n" +
                             kRedoTwice +
                             "wait 30\n"
                             "dump redone.json\n"
                             "quit\n";
  RunResult run = runProgram(dir, script, "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
}

// The built objects of `redone` against those of `before`: the same paths,
// poses within `tolerance` metres (and 0.1 degree per axis, 1 degree with a
// tolerance above 1 mm), the same parents, active flags and bodies.
void expectSameBuild(const json& before, const json& redone, double tolerance) {
  auto b = built(before), r = built(redone);
  std::set<std::string> beforePaths, redonePaths;
  for (const auto& [path, o] : b) beforePaths.insert(path);
  for (const auto& [path, o] : r) redonePaths.insert(path);
  EXPECT_EQ(redonePaths, beforePaths) << "the same objects, in the same places in the hierarchy";
  const double degrees = tolerance > 0.0011 ? 1.0 : 0.1;
  for (const auto& [path, o] : b) {
    if (!r.count(path)) continue;
    const json& was = *o;
    const json& now = *r[path];
    SCOPED_TRACE(path);
    EXPECT_LT(len(vec(now["position"]) - vec(was["position"])), tolerance);
    for (int k = 0; k < 3; ++k) EXPECT_LT(angleApart(now["euler"][k], was["euler"][k]), degrees) << "axis " << k;
    EXPECT_EQ(pathOfId(redone, now["parent"]), pathOfId(before, was["parent"]));
    EXPECT_EQ(now["active"], was["active"]);
    const json &bodyWas = bodyOf(was), &bodyNow = bodyOf(now);
    EXPECT_EQ(bodyNow.empty(), bodyWas.empty()) << "a rigid body where there was one";
    if (bodyWas.empty() || bodyNow.empty()) continue;
    EXPECT_NEAR(bodyNow["mass"].get<double>(), bodyWas["mass"].get<double>(), 1e-4);
    EXPECT_EQ(bodyNow["is_kinematic"], bodyWas["is_kinematic"]);
    EXPECT_EQ(bodyNow["use_gravity"], bodyWas["use_gravity"]);
    EXPECT_LT(len(vec(bodyNow["velocity"])), 0.01) << "at rest";
  }
}

}  // namespace

// B frozen where it stands (as the gravity gun's freeze leaves it), so that
// nothing but the take-back and the redo moves the pair.
TEST(Redo, ShiftZTwiceAfterZTwiceGivesBackTheWeldedPairAsItWas) {
  auto dir = workDir("redo_weld");
  weldTakenBackAndRedone(dir, "set Block_2x1 Rigidbody.is_kinematic true\nwait 5\n");
  json before = readJson(dir / "before.json"), undone = readJson(dir / "undone.json"),
       redone = readJson(dir / "redone.json");
  ASSERT_FALSE(before.is_discarded() || undone.is_discarded() || redone.is_discarded());

  ASSERT_TRUE(built(before).count("Block_2x1/Block_1x1")) << "A welded into B before the presses";
  EXPECT_TRUE(built(undone).count("Block_1x1")) << "Z Z: the weld split and B taken back";
  EXPECT_FALSE(built(undone).count("Block_2x1"));
  expectSameBuild(before, redone, 0.001);

  // The history holds the three records again: A, the remade B, the weld.
  const json& history = fieldsAt(redone, "Services", "BackManager");
  ASSERT_TRUE(history.contains("back_storage"));
  EXPECT_EQ(history["back_storage"].size(), 3u);
  EXPECT_TRUE(history["redo_storage"].empty());
}

// Left free, the pair rests on the ground; the split wakes both bodies and
// the ground's contacts start again, which slides a resting box by about a
// millimetre before it settles. Everything else comes back as it was.
TEST(Redo, AFreePairComesBackToWithinTheSettlingOfItsContacts) {
  auto dir = workDir("redo_weld_free");
  weldTakenBackAndRedone(dir, "");
  json before = readJson(dir / "before.json"), redone = readJson(dir / "redone.json");
  ASSERT_FALSE(before.is_discarded() || redone.is_discarded());
  expectSameBuild(before, redone, 0.005);
}

TEST(Redo, ASpawnAfterZEmptiesTheRedoList) {
  auto dir = workDir("redo_cleared");
  const std::string script = kSpawnWeld + kTakeBackTwice + "dump undone.json\n" +
                             "call Services GameManager.Buld Block_1x1\n"
                             "wait 30\n" +
                             kRedoTwice +
                             "wait 10\n"
                             "dump after.json\n"
                             "quit\n";
  RunResult run = runProgram(dir, script, "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  json undone = readJson(dir / "undone.json"), after = readJson(dir / "after.json");
  ASSERT_FALSE(undone.is_discarded() || after.is_discarded());
  EXPECT_EQ(fieldsAt(undone, "Services", "BackManager")["redo_storage"].size(), 2u) << "the weld and B";

  auto a = built(after);
  EXPECT_FALSE(a.count("Block_2x1")) << "B is not made again";
  int boxes = 0;
  for (const auto& [path, o] : a) boxes += (*o)["name"] == "Block_1x1" && (*o)["parent"].is_null();
  EXPECT_EQ(boxes, 2) << "A and the new box, each on its own";
  EXPECT_TRUE(fieldsAt(after, "Services", "BackManager")["redo_storage"].empty());
  EXPECT_EQ(fieldsAt(after, "Services", "BackManager")["back_storage"].size(), 2u);
}

}  // namespace bw::e2e

namespace bw::e2e {

// The tool menu's Undo and Redo buttons, pressed by touch, and Ctrl+Y, which
// redoes without switching the weapon as Y alone does.
TEST(Redo, TheToolMenuButtonsAndCtrlYTakeBackAndRedo) {
  auto dir = workDir("redo_buttons");
  const std::string script =
      "wait 30\n"
      "call Services GameManager.Buld Block_1x1\n"
      "wait 30\n"
      "key press Q\nwait 3\n"
      "click HUD/ToolMenu/Undo\nwait 3\n"
      "dump undone.json\n"
      "click HUD/ToolMenu/Redo\nwait 3\n"
      "dump redone.json\n"
      "key press Q\nwait 3\n"
      "key press Z\nwait 3\n"
      "key down LeftControl\nkey press Y\nwait 3\nkey up LeftControl\nwait 3\n"
      "dump ctrl_y.json\n"
      "quit\n";
  RunResult run = runProgram(dir, script, "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  json undone = readJson(dir / "undone.json"), redone = readJson(dir / "redone.json"),
       ctrlY = readJson(dir / "ctrl_y.json");
  ASSERT_FALSE(undone.is_discarded() || redone.is_discarded() || ctrlY.is_discarded());
  auto boxes = [](const json& d) {
    int n = 0;
    for (const auto& o : d["objects"]) n += o["name"] == "Block_1x1" && o["parent"].is_null();
    return n;
  };
  EXPECT_EQ(boxes(undone), 0);
  EXPECT_EQ(boxes(redone), 1);
  EXPECT_EQ(boxes(ctrlY), 1) << "taken back by Z, made again by Ctrl+Y";
  EXPECT_EQ(fieldsOf(ctrlY, "WeaponManager")["numberWeapon"], fieldsOf(redone, "WeaponManager")["numberWeapon"])
      << "Ctrl+Y is not the weapon switch";
  EXPECT_EQ(fieldsAt(ctrlY, "Services", "BackManager")["back_storage"].size(), 1u);
}

}  // namespace bw::e2e

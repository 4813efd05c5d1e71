// A player's first minutes, through the real program: from the start scene
// to the menu, into the Sandbox map, walking, jumping, flying, spawning from
// the tool menu, pausing, and back to the menu.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ProgramRun.h"

namespace bw::e2e {

namespace {

using nlohmann::json;

// Only roots count, so an object of the same name under a parent is skipped. Results keep the
// dump's order, which the caller uses to tell the older clone from the newer. The pointers lead
// into dump, so it must outlive them.
std::vector<const json*> objectsNamed(const json& dump, const std::string& name) {
  std::vector<const json*> out;
  for (const auto& o : dump["objects"])
    if (o["name"] == name && o["parent"].is_null()) out.push_back(&o);
  return out;
}

// Forward (+z) turned by Euler angles (degrees; z, then x, then y).
V3 forwardOf(const json& euler) {
  // Roll is left out because turning about the forward axis does not move it. Positive pitch looks
  // down: euler (90, 0, 0) gives (0, -1, 0), and (0, 90, 0) gives (1, 0, 0). The result has unit
  // length, which the line of sight check relies on.
  double x = euler[0].get<double>() * M_PI / 180, y = euler[1].get<double>() * M_PI / 180;
  return {std::sin(y) * std::cos(x), -std::sin(x), std::cos(y) * std::cos(x)};
}

bool isIdentityEuler(const json& euler) {
  for (int i = 0; i < 3; ++i) {
    // Brings the angle into 0 to 360, then measures to the nearer end, so a tiny negative turn
    // counts as small: -0.2 becomes 359.8, and 360 - 359.8 = 0.2 passes.
    double a = std::fmod(euler[i].get<double>() + 360.0, 360.0);
    if (std::min(a, 360.0 - a) > 0.5) return false;
  }
  return true;
}

constexpr const char* kPicture = "Block_1x1";
constexpr const char* kPicturePath =
    "HUD/ToolMenu/Catalogue/Construction/Blocks/Grid/Picture-Block_1x1";

}  // namespace

TEST(FirstPlayableMap, FromTheMenuIntoSandboxSpawningAndBack) {
  auto dir = workDir("first-map");
  // Order matters in several places. Space comes before F so that flight begins off the ground,
  // the 60 frames between the two picture clicks let the first block fall clear of the second, and
  // Q closes the tool menu before Escape opens the pause menu.
  std::string script = std::string() +
                       "wait 5\n"
                       "dump menu.json\n"
                       "click Canvas/MainPanel/Play\n"
                       "wait 2\n"
                       "click Canvas/MapsPanel/Sandbox\n"
                       "wait 30\n"
                       "dump start.json\n"
                       "key down W\n"
                       "wait 120\n"
                       "key up W\n"
                       "wait 30\n"
                       "dump walked.json\n"
                       "key press Space\n"
                       "wait 40\n"
                       "key press F\n"
                       "wait 10\n"
                       "dump flying.json\n"
                       "key press F\n"
                       "wait 60\n"
                       "dump landed.json\n"
                       "key press Q\n"
                       "wait 3\n"
                       "dump menu-open.json\n"
                       "click " + kPicturePath + "\n"
                       "wait 60\n"
                       "click " + kPicturePath + "\n"
                       "wait 2\n"  // the click lands with the pointer's release
                       "dump spawned.json\n"
                       "key press Q\n"
                       "wait 3\n"
                       "key press Escape\n"
                       "wait 3\n"
                       "dump paused.json\n"
                       "call Services GUIManager.Exit\n"
                       "wait 5\n"
                       "dump back.json\n"
                       "quit\n";
  // No --scene is given, unlike the runs that start on Sandbox directly, so the map is reached
  // only through the menu clicks.
  RunResult r = runProgram(dir, script, "--frames 2000");
  ASSERT_EQ(r.status, 0) << r.log;

  json menu = readJson(dir / "menu.json");
  ASSERT_TRUE(menu.is_object());
  EXPECT_EQ(menu["scene"], "Menu");

  json start = readJson(dir / "start.json"), walked = readJson(dir / "walked.json");
  ASSERT_EQ(start["scene"], "Sandbox") << r.log;
  EXPECT_EQ(start["build_index"], 2);
  const json* p0 = objectAt(start, "Player");
  const json* p1 = objectAt(walked, "Player");
  const json* cam = objectAt(start, "Player/Camera");
  ASSERT_TRUE(p0 && p1 && cam);
  V3 moved = vec((*p1)["position"]) - vec((*p0)["position"]);
  // Height is dropped from both vectors, so a slope or a tilted camera cannot affect the
  // comparison of directions.
  moved.y = 0;
  V3 heading = forwardOf((*cam)["euler"]);
  heading.y = 0;
  // Also keeps the division below away from a zero length, which is why this one is an ASSERT.
  ASSERT_GT(len(moved), 3.0) << "walked two seconds";
  // The quotient is the cosine of the angle between walk and view; 0.98 allows about 11 degrees.
  // The heading is no longer a unit vector once its height is gone, so both lengths are divided
  // out.
  EXPECT_GT(dot(moved, heading) / (len(moved) * len(heading)), 0.98);

  // Flight makes the capsule a trigger; the second F makes it solid again.
  json flying = readJson(dir / "flying.json"), landed = readJson(dir / "landed.json");
  // A missing collider or field reads as false, the same as solid. The check on flying, which
  // needs true, shows that the field is really there.
  auto triggerOf = [](const json& dump) {
    const json* c = component(*objectAt(dump, "Player"), "CapsuleCollider");
    return c ? (*c)["fields"].value("is_trigger", false) : false;
  };
  EXPECT_TRUE(triggerOf(flying));
  EXPECT_FALSE(triggerOf(landed));
  // The jump lifted the body; flight, with no input, held it up there; walking
  // again brought it back down.
  double ground = (*p1)["position"][1].get<double>();
  // The ground height comes from walked.json, the last dump before the jump, and not from the
  // spawn point.
  EXPECT_GT((*objectAt(flying, "Player"))["position"][1].get<double>(), ground + 0.3);
  EXPECT_NEAR((*objectAt(landed, "Player"))["position"][1].get<double>(), ground, 0.05);

  json open = readJson(dir / "menu-open.json");
  const json* toolMenu = objectAt(open, "HUD/ToolMenu");
  ASSERT_TRUE(toolMenu);
  EXPECT_TRUE((*toolMenu)["active"].get<bool>());
  // Unlike the pause menu, the tool menu leaves time running, which is what lets the first block
  // fall while the menu stays open.
  EXPECT_EQ(open["time_scale"], 1.0);

  json spawned = readJson(dir / "spawned.json");
  EXPECT_EQ(spawned["time_scale"], 1.0);
  auto clones = objectsNamed(spawned, kPicture);
  ASSERT_EQ(clones.size(), 2u) << "two clones named exactly like the template";
  const json* eye = objectAt(spawned, "Player/Camera");
  ASSERT_TRUE(eye);
  V3 eyePos = vec((*eye)["position"]);
  V3 look = forwardOf((*eye)["euler"]);
  // The second clone stands on the line of sight, 3 m or more ahead (the
  // first one has fallen out of it by then); both are aligned with the world.
  const json* second = clones[1];
  V3 offset = vec((*second)["position"]) - eyePos;
  // Splits the offset into a part along the view and a remainder. The length of offset - look *
  // along is the block's distance from the line of sight, so a block 3.2 m ahead may stand at most
  // 5 cm to the side.
  double along = dot(offset, look);
  EXPECT_GE(along, 3.0 - 1e-3);
  EXPECT_LT(len(offset - look * along), 0.05);
  for (const json* c : clones) EXPECT_TRUE(isIdentityEuler((*c)["euler"])) << (*c)["euler"];
  // The older clone has had 60 more frames to fall, so it must be lower. This also confirms that
  // clones[1] is the newer one.
  EXPECT_LT((*clones[0])["position"][1].get<double>(), (*second)["position"][1].get<double>());

  const json* services = objectAt(spawned, "Services");
  ASSERT_TRUE(services);
  const json* back = component(*services, "BackManager");
  ASSERT_TRUE(back);
  ASSERT_TRUE((*back)["fields"].contains("back_storage")) << (*back).dump();
  // One record for each spawn, so each block can be taken back separately.
  EXPECT_EQ((*back)["fields"]["back_storage"].size(), 2u);

  json paused = readJson(dir / "paused.json");
  EXPECT_EQ(paused["time_scale"], 0.0);
  EXPECT_FALSE((*objectAt(paused, "HUD/ToolMenu"))["active"].get<bool>());
  EXPECT_TRUE((*objectAt(paused, "HUD/PauseMenu"))["active"].get<bool>());

  json backInMenu = readJson(dir / "back.json");
  EXPECT_EQ(backInMenu["scene"], "Menu");
  // Exit is called while time stands at 0, so leaving the map has to set it running again or the
  // menu would inherit the pause.
  EXPECT_EQ(backInMenu["time_scale"], 1.0);

  json prefs = readJson(dir / "prefs.json");
  ASSERT_TRUE(prefs.is_object()) << readFile(dir / "prefs.json");
  // Needed before the lookup, because indexing a non-const json object with an absent key inserts
  // a null instead of failing.
  ASSERT_TRUE(prefs.contains("Level"));
  EXPECT_EQ(prefs["Level"], "");
}

TEST(FirstPlayableMap, EachMapOpensFromTheMenuWithThePlayerStandingOnItsGround) {
  for (const char* map : {"Sandbox", "Town"}) {
    auto dir = workDir(std::string("map-") + map);
    // Each map has its own directory, so the dumps of one cannot be mistaken for the other's.
    RunResult r = runProgram(dir,
                             std::string("wait 3\nclick Canvas/MainPanel/Play\nwait 2\nclick Canvas/MapsPanel/") + map +
                                 "\nwait 60\ndump a.json\nwait 120\ndump b.json\nquit\n",
                             "--frames 400");
    // An ASSERT here ends the whole test, so if Sandbox fails to run, Town is not tried.
    ASSERT_EQ(r.status, 0) << map << "\n" << r.log;
    // One warning in the log is enough to fail the map, even when the player stands correctly.
    EXPECT_EQ(r.log.find("[warning]"), std::string::npos) << map << "\n" << r.log;
    json a = readJson(dir / "a.json"), b = readJson(dir / "b.json");
    EXPECT_EQ(b["scene"], map);
    const json* p0 = objectAt(a, "Player");
    const json* p1 = objectAt(b, "Player");
    ASSERT_TRUE(p0 && p1) << map;
    // Settled after a second, it still stands there two seconds later: the ground holds it.
    EXPECT_NEAR((*p1)["position"][1].get<double>(), (*p0)["position"][1].get<double>(), 0.05) << map;
    // A steady height alone would also pass for a player who had dropped and come to rest on
    // something lower, so the height itself is checked too.
    EXPECT_GT((*p1)["position"][1].get<double>(), 0.5) << map;
  }
}

}  // namespace bw::e2e

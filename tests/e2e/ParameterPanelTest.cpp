// The tool menu's Settings page through the real program: its controls start
// at the values the map starts its parameters with, moving one sets what the
// next attachment gets, and a thruster is placed and flown with the desktop's
// keys and mouse alone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ProgramRun.h"

namespace bw::e2e {
namespace {

using nlohmann::json;

// The trailing slash lets a row's name be appended directly. Code that wants the page object
// itself has to cut that last character off first.
constexpr const char* kPanel = "HUD/ToolMenu/Catalogue/Parameters/";



// Ties one control to the dumped field it drives. A group of "player" is a marker rather than a
// record: the field is then read straight from PlayerControllerRigidbody, not from a record nested
// in Parameter.
struct Row {
  const char* name;
  const char* group;  // the Parameter record, or "player"
  const char* field;
};
// These strings must match the dump's keys letter for letter, hoverSerttings included, because a
// lookup on a const json has no fallback for a missing key.
const Row kRows[] = {
    {"ThrusterForce", "thrusterSettings", "force"},     {"ThrusterPush", "thrusterSettings", "push_button"},
    {"ThrusterPull", "thrusterSettings", "pull_button"}, {"HoverSpeed", "hoverSerttings", "speed"},
    {"HoverUp", "hoverSerttings", "up_button"},          {"HoverDown", "hoverSerttings", "down_button"},
    {"DynamiteDelay", "dynamiteSettings", "time"},       {"DynamiteButton", "dynamiteSettings", "button"},
    {"WalkSpeed", "player", "playerSpeed"},              {"JumpVelocity", "player", "JumpVelocity"},
    {"FlySpeed", "player", "fly_speed"},
};

TEST(ParameterPanel, EveryControlStartsAtTheValueItsMapStartsWith) {
  for (const char* map : {"Sandbox", "Town"}) {
    SCOPED_TRACE(map);
    auto dir = workDir(std::string("panel-start-") + map);
    RunResult run = runProgram(dir, "wait 3\nkey press Q\nwait 2\nclick HUD/ToolMenu/Tabs/Parameters\nwait 3\n"
                                    "dump panel.json\nquit\n",
                               std::string("--scene ") + map);
    ASSERT_EQ(run.status, 0) << run.log;
    json d = readJson(dir / "panel.json");
    ASSERT_FALSE(d.is_discarded());
    // objectAt compares whole paths, so the prefix loses its final slash here; with the slash it
    // would match no object and the null result would be dereferenced.
    EXPECT_EQ((*objectAt(d, std::string(kPanel).substr(0, std::string(kPanel).size() - 1)))["active"], true)
        << "the Settings tab shows the page";
    const json& parameter = fieldsOf(d, "Parameter");
    const json& player = fieldsOf(d, "PlayerControllerRigidbody");
    for (const Row& r : kRows) {
      const std::string base = std::string(kPanel) + r.name;
      const json& slider = fieldsAt(d, base + "/Slider", "Slider");
      ASSERT_TRUE(slider.contains("value")) << r.name;
      const double want = std::string(r.group) == "player" ? player[r.field].get<double>()
                                                           : parameter[r.group][r.field].get<double>();
      EXPECT_NEAR(slider["value"].get<double>(), want, 1e-4) << r.name;
      // Searching backwards from position 0 makes this a starts-with test, so the text may go on
      // with decimals or a unit. The cast drops the fraction: a value of 2500 accepts "2500 N",
      // and 1.5 would only ask for a leading "1".
      EXPECT_EQ(textAt(d, base + "/Value").rfind(std::to_string(static_cast<int>(want)), 0), 0u)
          << r.name << ": " << textAt(d, base + "/Value");
    }
  }
}

TEST(ParameterPanel, MovingAControlSetsTheParameterAndItsText) {
  auto dir = workDir("panel-move");
  const std::string open = "wait 3\nkey press Q\nwait 2\nclick HUD/ToolMenu/Tabs/Parameters\nwait 3\n";
  // The sliders are set by calling their operation, which needs no pointer; only the hover-up
  // control is pressed with a real click, so both ways of moving a control are covered.
  const std::string script = open + "call " + kPanel + "ThrusterPush/Slider Slider.SetValue 3\n" +
                             "call " + kPanel + "ThrusterForce/Slider Slider.SetValue 2500\n" +
                             "call " + kPanel + "WalkSpeed/Slider Slider.SetValue 8\n" +
                             "wait 2\n"
                             // A press on the middle of the hover-up control picks its middle number.
                             "click " + kPanel + "HoverUp/Slider\n" +
                             "wait 3\ndump moved.json\nquit\n";
  RunResult run = runProgram(dir, script, "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  json d = readJson(dir / "moved.json");
  ASSERT_FALSE(d.is_discarded());
  const json& parameter = fieldsOf(d, "Parameter");
  EXPECT_EQ(parameter["thrusterSettings"]["push_button"], 3);
  EXPECT_EQ(textAt(d, std::string(kPanel) + "ThrusterPush/Value"), "3");
  EXPECT_NEAR(parameter["thrusterSettings"]["force"].get<double>(), 2500, 1e-3);
  EXPECT_EQ(textAt(d, std::string(kPanel) + "ThrusterForce/Value"), "2500 N");
  // Walk speed is kept on the player component and not in Parameter, so the new value must show
  // there without anything being attached or reloaded.
  EXPECT_NEAR(fieldsOf(d, "PlayerControllerRigidbody")["playerSpeed"].get<double>(), 8, 1e-4) << "the player at once";
  const int up = parameter["hoverSerttings"]["up_button"].get<int>();
  // Either neighbour of the middle counts as a hit. The text is then held to whichever number the
  // dump has, so control and label can't disagree.
  EXPECT_TRUE(up == 4 || up == 5) << up;
  EXPECT_EQ(textAt(d, std::string(kPanel) + "HoverUp/Value"), std::to_string(up));
}

// The desktop way from an empty map to a flying block: Y, Q, a click on the
// thruster mode, Q, a left click on the block, then its push digit held.
TEST(ParameterPanel, AThrusterIsPlacedAndFlownWithTheKeyboardAndMouseAlone) {
  auto dir = workDir("panel-desktop-thruster");
  // Both runs start with these same steps, so the pointer and menu positions measured in the first
  // run still hold when the second one replays them.
  const std::string setup =
      "wait 30\n"
      "mouse move 0 -160\n"  // look down at where the block lands
      "wait 5\n"
      "call Services GameManager.Buld Block_1x1\n"
      "wait 90\n"
      "key press Y\n"
      "wait 3\n"
      "key press Q\n"
      "wait 3\n"
      "dump menu.json\n";
  // This run only measures. The script's mouse move takes an offset, not a target, so the pointer
  // and button positions must be known before the real script can be written.
  RunResult look = runProgram(dir, setup + "quit\n", "--scene Sandbox");
  ASSERT_EQ(look.status, 0) << look.log;
  json menu = readJson(dir / "menu.json");
  ASSERT_FALSE(menu.is_discarded());
  ASSERT_NE(objectAt(menu, "Block_1x1"), nullptr);

  // If the mode button were off screen, the helper would give a script comment instead of a move;
  // the run would carry on and the mode check below is left to notice. The second dump is taken
  // while the key is still down, after 40 frames of push.
  const std::string script = setup + mouseMoveOnto(menu, "HUD/ToolMenu/Modes/Mode4") +
                             "wait 2\nmouse click Left\nwait 3\n"
                             "key press Q\nwait 5\n"
                             "mouse click Left\nwait 5\n"
                             "dump placed.json\n"
                             "key down 1\nwait 40\ndump pushed.json\nkey up 1\nwait 2\nquit\n";
  RunResult run = runProgram(dir, script, "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  json placed = readJson(dir / "placed.json"), pushed = readJson(dir / "pushed.json");
  ASSERT_FALSE(placed.is_discarded());
  ASSERT_FALSE(pushed.is_discarded());
  EXPECT_EQ(fieldsOf(placed, "ToolGun")["mode"], 4) << "the click chose the thruster mode";
  const json* thruster = objectAt(placed, "Block_1x1/Thruster");
  ASSERT_NE(thruster, nullptr) << "the left click placed a thruster on the block";
  // The script holds key 1 because this is the push digit a new thruster gets by default on this
  // map. If that default changes, the key in the script must change with it.
  EXPECT_EQ(fieldsAt(placed, "Block_1x1/Thruster", "Thruster")["push_button"], 1);

  // The thruster's forward axis (into the block, away from the player).
  const double pitch = (*thruster)["euler"][0].get<double>() * M_PI / 180;
  const double yaw = (*thruster)["euler"][1].get<double>() * M_PI / 180;
  // This is (0, 0, 1) turned by pitch about x, then by yaw about y. Roll turns about the axis
  // itself and so isn't read. Pitch 0 and yaw 0 give (0, 0, 1); pitch 90 gives (0, -1, 0), so
  // positive pitch points down.
  const double fx = std::sin(yaw) * std::cos(pitch), fy = -std::sin(pitch), fz = std::cos(yaw) * std::cos(pitch);
  const json& from = (*objectAt(placed, "Block_1x1"))["position"];
  const json& to = (*objectAt(pushed, "Block_1x1"))["position"];
  const double mx = to[0].get<double>() - from[0].get<double>(), my = to[1].get<double>() - from[1].get<double>(),
               mz = to[2].get<double>() - from[2].get<double>();
  // The axis has length 1, so this dot product is the signed distance travelled along it in
  // metres; a block pushed the wrong way gives a negative number.
  const double along = mx * fx + my * fy + mz * fz;
  EXPECT_GT(along, 0.2) << "holding 1 pushed the block along the thruster's axis";
  const double moved = std::sqrt(mx * mx + my * my + mz * mz);
  // The ratio is the cosine of the angle between path and axis, so 0.5 allows up to 60 degrees of
  // drift: a block that moved 1 m must have gone more than 0.5 m along the axis.
  EXPECT_GT(along, 0.5 * moved) << "mostly along it";
}

}  // namespace
}  // namespace bw::e2e

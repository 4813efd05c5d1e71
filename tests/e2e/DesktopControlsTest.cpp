// The desktop's cursor, keyboard and wheel on the Sandbox map, through the
// real program: when the cursor is locked and when it is free, what a focused
// text field keeps from the game, and what pausing and closing menus do to
// the look.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ProgramRun.h"

namespace bw::e2e {
namespace {

using nlohmann::json;

// Both flags have to agree, so locked() and freed() are not opposites: a cursor that is locked but
// still visible satisfies neither, and an EXPECT_TRUE on either one fails.
bool locked(const json& dump) { return dump["cursor_locked"] == true && dump["cursor_visible"] == false; }
bool freed(const json& dump) { return dump["cursor_locked"] == false && dump["cursor_visible"] == true; }

// Angles are in degrees, Euler index 1 for yaw and index 0 for pitch. The lookup result is
// dereferenced directly, so the dump must contain Player/Camera.
double yawOf(const json& dump) { return (*objectAt(dump, "Player/Camera"))["euler"][1].get<double>(); }
double pitchOf(const json& dump) { return (*objectAt(dump, "Player/Camera"))["euler"][0].get<double>(); }

// Hands back a reference, not a copy, so the dump passed in has to outlive whatever is read from
// it.
const json& player(const json& dump) { return fieldsOf(dump, "PlayerControllerRigidbody"); }

// Three hits: the death panel shows.
constexpr const char* kDie =
    "call Player PlayerControllerRigidbody.GetDamage\n"
    "call Player PlayerControllerRigidbody.GetDamage\n"
    "call Player PlayerControllerRigidbody.GetDamage\n"
    "wait 3\n";

// One run walks through every cursor state in turn. Q and Escape are each pressed twice, once to
// open and once to close, so each menu is checked both for freeing the cursor and for giving it
// back.
TEST(DesktopControls, CursorIsLockedOnTheMapAndFreedByEachMenuAndTheDeathPanel) {
  auto dir = workDir("cursor");
  // Only one frame passes before the first dump, because the test checks that it shows frame 1; a
  // longer settling wait here would break that. The leading std::string() makes the later + kDie a
  // string append, since two C string pointers cannot be added.
  const std::string script = std::string() +
                             "wait 1\n"
                             "dump first.json\n"
                             "key press Q\n"
                             "wait 3\n"
                             "dump tools.json\n"
                             "key press Q\n"
                             "wait 3\n"
                             "dump tools-closed.json\n"
                             "key press Escape\n"
                             "wait 3\n"
                             "dump paused.json\n"
                             "key press Escape\n"
                             "wait 3\n"
                             "dump resumed.json\n" +
                             kDie + "dump dead.json\nquit\n";
  RunResult run = runProgram(dir, script, "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  json first = readJson(dir / "first.json"), tools = readJson(dir / "tools.json"),
       toolsClosed = readJson(dir / "tools-closed.json"), paused = readJson(dir / "paused.json"),
       resumed = readJson(dir / "resumed.json"), dead = readJson(dir / "dead.json");
  // A dump that failed to parse comes back as a discarded value. Stopping here gives a clear
  // failure before any field of it is indexed.
  for (const json* d : {&first, &tools, &toolsClosed, &paused, &resumed, &dead}) ASSERT_FALSE(d->is_discarded());

  EXPECT_EQ(first["frame"], 1);
  EXPECT_TRUE(locked(first)) << "the look works from the map's first frame";
  EXPECT_TRUE(freed(tools));
  EXPECT_TRUE(locked(toolsClosed));
  EXPECT_TRUE(freed(paused));
  EXPECT_TRUE(locked(resumed));
  EXPECT_EQ((*objectAt(dead, "HUD/DeathPanel"))["active"], true);
  EXPECT_TRUE(freed(dead)) << "Restart must be clickable";
  // The message says the player died after being hurt 3 times. The search compares bytes, so the
  // logged text and this literal must stay identical, encoding included.
  EXPECT_NE(run.log.find("玩家受到3次伤害死亡"), std::string::npos);
}

TEST(DesktopControls, TheMouseClicksRestartOnTheDeathPanelAndTheMapStartsAgain) {
  // The first run finds where Restart is and where the mouse is; the second,
  // identical up to there, drives the mouse onto it and clicks.
  auto dir = workDir("restart");
  // Both runs start with this same text. The mouse path is worked out from the first run's dump,
  // so it only fits the second run if that one reaches the same state by the same steps.
  const std::string toDeath = std::string("wait 10\n") + kDie + "dump dead.json\n";
  RunResult look = runProgram(dir, toDeath + "quit\n", "--scene Sandbox");
  ASSERT_EQ(look.status, 0) << look.log;
  json dead = readJson(dir / "dead.json");
  const json* restart = objectAt(dead, "HUD/DeathPanel/Restart");
  ASSERT_NE(restart, nullptr);
  // The button's screen position is what the mouse is steered by, so the test stops here if the
  // dump has none.
  ASSERT_TRUE(restart->contains("screen_point")) << "Restart is on screen";

  // This run uses the same directory and writes dead.json again. That does no harm to the path,
  // because it is computed from the copy already read into memory.
  RunResult run = runProgram(dir,
                             toDeath + mouseMoveOnto(dead, "HUD/DeathPanel/Restart") +
                                 "wait 2\nmouse click Left\nwait 10\ndump restarted.json\nquit\n",
                             "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  json restarted = readJson(dir / "restarted.json");
  ASSERT_FALSE(restarted.is_discarded());
  EXPECT_EQ(restarted["scene"], "Sandbox");
  // Three hits were taken to bring up the panel, so a life of 3 can only be seen if the count was
  // set back.
  EXPECT_EQ(player(restarted)["life"], 3) << "the map was loaded again";
  // A hidden panel is still listed in the dump, so its active flag is tested, not its absence.
  EXPECT_EQ((*objectAt(restarted, "HUD/DeathPanel"))["active"], false);
  EXPECT_TRUE(locked(restarted));
}

TEST(DesktopControls, KeysTypedIntoTheSaveNameReachOnlyTheField) {
  // The same keys on the running map and with the field focused: on the
  // map they act (so the check can tell); with, nothing in the game
  // changes. (Behind the pause menu these keys never act, focused or not.)
  auto dir = workDir("typing");
  // The two scripts differ only in the steps that pause and focus the field. Those come before
  // before.json, so whatever pausing itself changes is in both snapshots and is not mistaken for
  // the effect of a key. The parentheses are needed because + binds tighter than ?:.
  auto scriptFor = [](bool focus) {
    return std::string() +
           "wait 20\n"
           "call Services GameManager.Buld Block_1x1\n"
           "wait 30\n" +
           (focus ? "key press Escape\nwait 3\nclick HUD/PauseMenu/Box/SaveName\nwait 3\n" : "") +
           "dump before.json\n"
           "key press Z\nwait 2\n"
           "key press Y\nwait 2\n"
           "key press 3\nwait 2\n"
           "key press K\nwait 2\n"
           "key down W\nwait 20\nkey up W\nwait 2\n"
           "dump after.json\n"
           "quit\n";
  };
  // One value for each key that leaves a mark: records for Z, weapon for Y, keypad for K and
  // position for W. Key 3 is looked up separately in KeyButton.
  struct Observed {
    size_t records;
    int weapon;
    bool keypad;
    json position;
  };
  auto observe = [](const json& d) {
    return Observed{fieldsOf(d, "BackManager")["back_storage"].size(), fieldsOf(d, "WeaponManager")["numberWeapon"].get<int>(),
                    (*objectAt(d, "HUD/Keypad"))["active"].get<bool>(), (*objectAt(d, "Player"))["position"]};
  };

  for (bool focus : {false, true}) {
    // The same assertions run in both passes, so the trace tells which pass a failure belongs to.
    SCOPED_TRACE(focus ? "field focused" : "on the running map");
    RunResult run = runProgram(dir, scriptFor(focus), "--scene Sandbox");
    ASSERT_EQ(run.status, 0) << run.log;
    json before = readJson(dir / "before.json"), after = readJson(dir / "after.json");
    ASSERT_FALSE(before.is_discarded());
    ASSERT_FALSE(after.is_discarded());
    Observed b = observe(before), a = observe(after);
    // With exactly one record, Z has something to take back: the count goes from 1 to 0 on the
    // running map and must stay 1 with the field focused.
    ASSERT_EQ(b.records, 1u) << "the spawn is on record";
    if (focus) {
      // The messages in this branch describe what went wrong if the check fails, not what is
      // expected.
      EXPECT_EQ(a.records, b.records) << "Z took the spawn back";
      EXPECT_EQ(a.weapon, b.weapon) << "Y switched the weapon";
      EXPECT_EQ(a.keypad, b.keypad) << "K toggled the keypad";
      // Compared exactly, with no tolerance, so the player has to be at rest already when
      // before.json is written.
      EXPECT_EQ(a.position, b.position) << "W walked";
      EXPECT_EQ(fieldsOf(after, "KeyButton")["buttons_down"][3], false);
    } else {
      EXPECT_EQ(a.records, 0u);
      EXPECT_NE(a.weapon, b.weapon);
    }
  }
}

// Looks down at a block spawned in front of the player and grabs it.
constexpr const char* kGrab =
    "wait 30\n"
    "call Services GameManager.Buld Block_1x1\n"
    "wait 90\n"
    "mouse move 0 -250\n"
    "call Player/Camera/Weapons/GravityGun GraviPushka.ChangeMode\n"
    "wait 5\n"
    "mouse click Left\n"
    "wait 10\n";

TEST(DesktopControls, PausingWhileHoldingKeepsTheViewStillAndResumingRestoresTheLook) {
  auto dir = workDir("pause-holding");
  // The 1200 units of mouse travel fall between the two Escape presses, and resumed.json is
  // written a few frames after the second one, so travel that was stored up and applied late would
  // show there too.
  const std::string script = std::string(kGrab) +
                             "dump held.json\n"
                             "key press Escape\n"
                             "wait 3\n"
                             "dump paused.json\n"
                             "mouse move 1200 0\n"  // reaching for Resume
                             "wait 5\n"
                             "key press Escape\n"
                             "wait 5\n"
                             "dump resumed.json\n"
                             "mouse move 100 0\n"
                             "wait 5\n"
                             "dump looked.json\n"
                             "quit\n";
  RunResult run = runProgram(dir, script, "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  json held = readJson(dir / "held.json"), paused = readJson(dir / "paused.json"),
       resumed = readJson(dir / "resumed.json"), looked = readJson(dir / "looked.json");
  for (const json* d : {&held, &paused, &resumed, &looked}) ASSERT_FALSE(d->is_discarded());
  // Without a block in hand the later checks for a dropped block and a stopped rotation would pass
  // without testing anything.
  ASSERT_EQ(fieldsOf(held, "GraviPushka")["take"], true) << "the block is held";

  EXPECT_EQ(player(paused)["rotate"], false) << "no look while paused";
  EXPECT_EQ(fieldsOf(paused, "GraviPushka")["take"], false) << "pausing drops the block";
  // The view may still be settling from the look down; the fault was 120°.
  EXPECT_NEAR(yawOf(resumed), yawOf(held), 0.5) << "the mouse travel to Resume turned the view";
  EXPECT_NEAR(pitchOf(resumed), pitchOf(held), 0.5);
  EXPECT_EQ(player(resumed)["rotate"], true) << "resuming restores the look";
  EXPECT_EQ(fieldsOf(resumed, "GraviPushka")["rotation"], false) << "and nothing is left rotating";
  // This also gives the 0.5° limit its meaning: if 100 units turn the view by more than 1°, the
  // 1200 units moved while paused would, at the same rate, have turned it by more than 12°.
  EXPECT_GT(std::abs(yawOf(looked) - yawOf(resumed)), 1.0) << "the mouse looks again";
}

TEST(DesktopControls, ClosingTheToolMenuWithAMouseClickNeitherTurnsNorFires) {
  // The tool gun's delete tool aims at a spawned block; the player opens the
  // tool menu, moves the free cursor onto its close button and clicks it,
  // press and release within one frame as a quick click is.
  auto dir = workDir("close-menu");
  // Shared by both runs, as in the Restart test: the first finds the close button, the second
  // repeats these steps and clicks it. The view is turned down before the block is spawned and is
  // not moved again, so the tool gun keeps its aim while the menu is open.
  const std::string setup =
      "wait 30\n"
      "mouse move 0 -300\n"
      "wait 5\n"
      "call Services GameManager.Buld Block_1x1\n"
      "wait 60\n"
      "key press Y\n"
      "wait 3\n"
      "call Services GUIManager.SetToolMode 2\n"
      "wait 3\n"
      "key press Q\n"
      "wait 3\n"
      "dump open.json\n";
  RunResult look = runProgram(dir, setup + "quit\n", "--scene Sandbox");
  ASSERT_EQ(look.status, 0) << look.log;
  json open = readJson(dir / "open.json");
  ASSERT_FALSE(open.is_discarded());
  const json* close = objectAt(open, "HUD/ToolMenu/Close");
  ASSERT_NE(close, nullptr);
  ASSERT_TRUE(close->contains("screen_point"));
  // Confirms the block exists before the click, so that its absence afterwards can only mean it
  // was deleted.
  ASSERT_NE(objectAt(open, "Block_1x1"), nullptr);

  // No wait stands between mouse down and mouse up, which puts both in one frame. The ten frames
  // that follow leave time for a stray shot or a late turn of the view to appear in closed.json.
  RunResult run = runProgram(dir,
                             setup + mouseMoveOnto(open, "HUD/ToolMenu/Close") +
                                 "wait 3\nmouse down Left\nmouse up Left\nwait 10\ndump closed.json\nquit\n",
                             "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  json closed = readJson(dir / "closed.json");
  ASSERT_FALSE(closed.is_discarded());
  EXPECT_EQ((*objectAt(closed, "HUD/ToolMenu"))["active"], false) << "the click closed the menu";
  EXPECT_TRUE(locked(closed));
  // The angles compared come from two separate runs, open.json from the first and closed.json from
  // the second, which works because both follow the same setup.
  EXPECT_NEAR(yawOf(closed), yawOf(open), 0.5) << "the cursor's travel became look";
  EXPECT_NEAR(pitchOf(closed), pitchOf(open), 0.5);
  EXPECT_NE(objectAt(closed, "Block_1x1"), nullptr) << "the closing click fired the delete tool";
}

TEST(DesktopControls, EveryWheelNotchMovesTheHeldObjectOneStep) {
  auto dir = workDir("wheel");
  // Several notches are sent in one command on purpose: code that looked only at the wheel's
  // direction would move one step for 2 notches and one back for -3, ending at the start distance.
  const std::string script = std::string(kGrab) +
                             "dump held.json\n"
                             "mouse wheel 2\n"
                             "wait 3\n"
                             "dump farther.json\n"
                             "mouse wheel -3\n"
                             "wait 3\n"
                             "dump nearer.json\n"
                             "quit\n";
  RunResult run = runProgram(dir, script, "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  json held = readJson(dir / "held.json"), farther = readJson(dir / "farther.json"),
       nearer = readJson(dir / "nearer.json");
  for (const json* d : {&held, &farther, &nearer}) ASSERT_FALSE(d->is_discarded());
  ASSERT_EQ(fieldsOf(held, "GraviPushka")["take"], true);
  const double start = fieldsOf(held, "GraviPushka")["distance"].get<double>();
  const double step = 0.1;
  // The tolerance is a thousandth of one step, so a single lost or doubled notch fails the check.
  EXPECT_NEAR(fieldsOf(farther, "GraviPushka")["distance"].get<double>(), start + 2 * step, 1e-4);
  // The moves add up from the held distance: 2 steps out and 3 back is start + 0.2 - 0.3, one step
  // nearer than at the start.
  EXPECT_NEAR(fieldsOf(nearer, "GraviPushka")["distance"].get<double>(), start - step, 1e-4);
}

}  // namespace
}  // namespace bw::e2e

// What the menus and the HUD say and do, through the real program: the main
// menu's Quit and Escape, the game-over report of the death panel, the tool
// menu's captions and marks, the tool gun's caption lines and weld mark, and
// the key hints and touch labels.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "ProgramRun.h"

namespace bw::e2e {
namespace {

using nlohmann::json;

// Searching again from at + 1 rather than past the match counts overlapping hits too: "aa" occurs
// twice in "aaa". The count is over bytes, which is enough for UTF-8 text such as the game-over
// message.
size_t count(const std::string& log, const std::string& what) {
  size_t n = 0;
  for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
  return n;
}

// The route a player takes from the main menu. It ends in a line break, as each script piece here
// must, because the tests append further commands directly to it.
constexpr const char* kToSandbox =
    "wait 3\n"
    "click Canvas/MainPanel/Play\n"
    "wait 2\n"
    "click Canvas/MapsPanel/Sandbox\n"
    "wait 20\n";

// Three hits: the death panel shows.
constexpr const char* kDie =
    "call Player PlayerControllerRigidbody.GetDamage\n"
    "call Player PlayerControllerRigidbody.GetDamage\n"
    "call Player PlayerControllerRigidbody.GetDamage\n"
    "wait 3\n";

TEST(MainMenu, QuitEndsTheProgramWithStatusZeroOnTheDesktop) {
  auto dir = workDir("menu-quit");
  // The script has no quit command of its own. The last dump stands after the click on purpose:
  // its file appears only if the program lives on long enough to reach it.
  RunResult run = runProgram(dir,
                             "wait 3\n"
                             "dump menu.json\n"
                             "click Canvas/MainPanel/Quit\n"
                             "wait 30\n"
                             "dump still-running.json\n",
                             "--frames 2000");
  EXPECT_EQ(run.status, 0) << run.log;
  json menu = readJson(dir / "menu.json");
  // The lookups below need a parsed document, so an unreadable dump ends the test here instead of
  // failing in each of them.
  ASSERT_FALSE(menu.is_discarded());
  EXPECT_TRUE(activeAt(menu, "Canvas/MainPanel/Quit"));
  EXPECT_NE(run.log.find("menu: quit"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "still-running.json")) << "the program ended at the click";
}

TEST(MainMenu, TouchBuildsHaveNoQuit) {
  auto dir = workDir("menu-quit-mobile");
  RunResult run = runProgram(dir, "wait 3\ndump menu.json\nquit\n", "--mobile --frames 200");
  ASSERT_EQ(run.status, 0) << run.log;
  json menu = readJson(dir / "menu.json");
  ASSERT_FALSE(menu.is_discarded());
  // The button has to be present in the dump first, so that the next check speaks of a hidden Quit
  // and not of an absent one.
  ASSERT_NE(objectAt(menu, "Canvas/MainPanel/Quit"), nullptr);
  EXPECT_FALSE(activeAt(menu, "Canvas/MainPanel/Quit"));
  EXPECT_TRUE(activeAt(menu, "Canvas/MainPanel/Play")) << "only Quit is hidden";
}

TEST(MainMenu, EscapeLeavesTheInformationSavesAndMapsPagesForTheMainPanel) {
  auto dir = workDir("menu-escape");
  std::string script = "wait 3\n";
  // Each pair holds the main panel's button and the panel it opens. The two names need not match:
  // Play opens MapsPanel.
  const char* pages[][2] = {{"Info", "InfoPanel"}, {"Saves", "SavesPanel"}, {"Play", "MapsPanel"}};
  // Each round relies on the Escape of the round before, since the next button lies on the main
  // panel again. Info, for example, leaves InfoPanel.json from before the key and
  // InfoPanel-escaped.json from after it.
  for (auto& page : pages)
    script += std::string("click Canvas/MainPanel/") + page[0] + "\nwait 2\ndump " + page[1] +
              ".json\nkey press Escape\nwait 2\ndump " + page[1] + "-escaped.json\n";
  // One more Escape, now with the main panel already showing, covers the case where there is no
  // page left to leave.
  script += "key press Escape\nwait 2\ndump main-escaped.json\nquit\n";
  RunResult run = runProgram(dir, script, "--frames 400");
  ASSERT_EQ(run.status, 0) << run.log;
  const char* panels[] = {"MainPanel", "MapsPanel", "SavesPanel", "InfoPanel"};
  // Joins the names of all active panels with commas, so comparing the result with one name also
  // proves that the other three are hidden. Had InfoPanel opened without closing the main one,
  // this would give "MainPanel,InfoPanel" and fail.
  auto shown = [&](const json& dump) {
    std::string out;
    for (const char* p : panels)
      if (activeAt(dump, std::string("Canvas/") + p)) out += std::string(out.empty() ? "" : ",") + p;
    return out;
  };
  for (auto& page : pages) {
    json open = readJson(dir / (std::string(page[1]) + ".json"));
    json escaped = readJson(dir / (std::string(page[1]) + "-escaped.json"));
    ASSERT_FALSE(open.is_discarded() || escaped.is_discarded()) << page[1];
    EXPECT_EQ(shown(open), page[1]);
    EXPECT_EQ(shown(escaped), "MainPanel") << page[1];
  }
  json last = readJson(dir / "main-escaped.json");
  EXPECT_EQ(last["scene"], "Menu") << "Escape on the main panel leaves nothing";
  EXPECT_EQ(shown(last), "MainPanel");
}

TEST(DeathPanel, ShowingItReportsTheGameOverOnce) {
  auto dir = workDir("game-over");
  // The first dump comes before the hits and shows the panel hidden beforehand. The extra wait
  // after kDie leaves room for a repeated report to reach the log.
  RunResult run = runProgram(dir, std::string("wait 10\ndump alive.json\n") + kDie + "wait 10\ndump dead.json\nquit\n",
                             "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  json alive = readJson(dir / "alive.json"), dead = readJson(dir / "dead.json");
  ASSERT_FALSE(alive.is_discarded() || dead.is_discarded());
  EXPECT_FALSE(activeAt(alive, "HUD/DeathPanel"));
  EXPECT_TRUE(activeAt(dead, "HUD/DeathPanel"));
  // Exactly one: a report repeated while the panel stays up would raise the count, and a missing
  // one would leave it at zero.
  EXPECT_EQ(count(run.log, "游戏结束"), 1u) << run.log;
  // The report comes with the panel, after the death, not before.
  EXPECT_LT(run.log.find("玩家受到3次伤害死亡"), run.log.find("游戏结束"));
}

// Opens the tool menu and the given tab, sub-tab and mode by clicks.
std::string choose(const std::string& tab, const std::string& subTab, int mode) {
  // The tab is clicked before the sub-tab because the sub-tab's row belongs to that tab's part of
  // the catalogue. No key is pressed here, so the caller's script must have the menu open already.
  // choose("Props", "Crates", 3) clicks Tabs/Props, then Catalogue/Props/SubTabs/Crates, then
  // Modes/Mode3.
  return "click HUD/ToolMenu/Tabs/" + tab + "\nwait 2\nclick HUD/ToolMenu/Catalogue/" + tab + "/SubTabs/" + subTab +
         "\nwait 2\nclick HUD/ToolMenu/Modes/Mode" + std::to_string(mode) + "\nwait 2\n";
}

TEST(ToolMenu, PicturesAreNamedAndTheChosenTabSubTabAndModeAreMarked) {
  auto dir = workDir("tool-menu-marks");
  // Q is pressed once and the menu stays open through both choices. The second choice moves to
  // another category, which lets the last dump show what became of the first one.
  RunResult run = runProgram(dir,
                             std::string(kToSandbox) + "key press Q\nwait 3\ndump first.json\n" +
                                 choose("Props", "Crates", 3) + "dump chosen.json\n" +
                                 choose("Furniture", "Tables", 1) + "dump again.json\nquit\n",
                             "--frames 600");
  ASSERT_EQ(run.status, 0) << run.log;
  json first = readJson(dir / "first.json"), chosen = readJson(dir / "chosen.json"), again = readJson(dir / "again.json");
  ASSERT_FALSE(first.is_discarded() || chosen.is_discarded() || again.is_discarded());

  // Every picture carries its template's name under it.
  int pictures = 0;
  // The two \w+ steps stand for category and sub-tab. The whole path has to match, so
  // Picture-Block_1x1 is taken but its child Picture-Block_1x1/Caption is not.
  const std::regex picture(R"(HUD/ToolMenu/Catalogue/\w+/\w+/Grid/Picture-(\w+))");
  for (const json& o : first["objects"]) {
    std::smatch m;
    const std::string path = o["path"];
    if (!std::regex_match(path, m, picture)) continue;
    ++pictures;
    const std::string caption = textAt(first, path + "/Caption");
    EXPECT_FALSE(caption.empty()) << path;
    EXPECT_EQ(caption.find('_'), std::string::npos) << path;
  }
  // Without a lower bound the loop would pass on a dump in which no path matched at all.
  EXPECT_GE(pictures, 20);
  // The two named examples cover both ways a template name is split: at an inner capital, OilDrum,
  // and at an underscore, Block_1x1.
  EXPECT_EQ(textAt(first, "HUD/ToolMenu/Catalogue/Props/Round/Grid/Picture-OilDrum/Caption"), "Oil Drum");
  EXPECT_EQ(textAt(first, "HUD/ToolMenu/Catalogue/Construction/Blocks/Grid/Picture-Block_1x1/Caption"), "Block 1x1");

  // The buttons of one row drawn in its button group's chosen colour, by name.
  auto markedIn = [&](const json& dump, const std::string& row) {
    std::string out;
    const json* parent = objectAt(dump, row);
    // A missing row or group comes back as a readable text that equals no button name, so the
    // comparison fails and its message says what was absent.
    if (!parent) return std::string("<no ") + row + ">";
    const json group = fieldsAt(dump, row, "ButtonGroup");
    if (!group.contains("select_button_color")) return std::string("<no button group on ") + row + ">";
    // The colour is taken from the group's own field, so a change of the menu's palette needs no
    // change here.
    const json marked = group["select_button_color"];
    for (const json& o : dump["objects"]) {
      // Parents are given by id, not by path. Only direct children with a Button count, which
      // leaves out captions and anything deeper.
      if (o["parent"] != (*parent)["id"] || !component(o, "Button")) continue;
      // Two buttons in the chosen colour would give both names, such as "Props Furniture", so each
      // expectation below also rules out a second mark.
      if (fieldsAt(dump, o["path"], "Image")["color"] == marked)
        out += std::string(out.empty() ? "" : " ") + o["name"].get<std::string>();
    }
    return out;
  };
  EXPECT_EQ(markedIn(first, "HUD/ToolMenu/Tabs"), "Construction");
  EXPECT_EQ(markedIn(first, "HUD/ToolMenu/Catalogue/Construction/SubTabs"), "Blocks");
  EXPECT_EQ(markedIn(first, "HUD/ToolMenu/Modes"), "Mode0");
  EXPECT_EQ(markedIn(chosen, "HUD/ToolMenu/Tabs"), "Props");
  EXPECT_EQ(markedIn(chosen, "HUD/ToolMenu/Catalogue/Props/SubTabs"), "Crates");
  EXPECT_EQ(markedIn(chosen, "HUD/ToolMenu/Modes"), "Mode3");
  EXPECT_EQ(markedIn(again, "HUD/ToolMenu/Tabs"), "Furniture");
  EXPECT_EQ(markedIn(again, "HUD/ToolMenu/Catalogue/Furniture/SubTabs"), "Tables");
  EXPECT_EQ(markedIn(again, "HUD/ToolMenu/Modes"), "Mode1");
  EXPECT_EQ(markedIn(again, "HUD/ToolMenu/Catalogue/Props/SubTabs"), "Crates") << "each category keeps its sub-tab";
  EXPECT_NE(fieldsAt(again, "HUD/ToolMenu/Tabs/Construction", "Image")["color"],
            fieldsAt(again, "HUD/ToolMenu/Tabs", "ButtonGroup")["select_button_color"]);
}

TEST(ToolGunCaption, SaysWhatComesNextAndTheWeldPickIsMarkedWhileWeldIsOn) {
  // Looking down at the ground, a block is spawned in the line of sight and
  // the tool gun, in Weld mode, picks it.
  auto dir = workDir("tool-caption");
  // The menu is closed with Q before the shot and after each change of mode. Only one shot is
  // fired: the later dumps differ from the picked one by the mode alone, first Delete, then Weld
  // again.
  const std::string pick =
      std::string(kToSandbox) +
      "mouse move 0 -200\nwait 5\n"
      "key press Q\nwait 3\n"
      "click HUD/ToolMenu/Catalogue/Construction/Blocks/Grid/Picture-Block_1x1\nwait 2\n"
      "click HUD/ToolMenu/Modes/Mode1\nwait 2\n"
      "key press Q\nwait 3\n"
      "key press Y\nwait 30\n"
      "dump before.json\n"
      "mouse click Left\nwait 3\n"
      "dump picked.json\n"
      "key press Q\nwait 3\nclick HUD/ToolMenu/Modes/Mode2\nwait 2\nkey press Q\nwait 3\n"
      "dump delete.json\n"
      "key press Q\nwait 3\nclick HUD/ToolMenu/Modes/Mode1\nwait 2\nkey press Q\nwait 3\n"
      "dump weld-again.json\nquit\n";
  RunResult run = runProgram(dir, pick, "--frames 800");
  ASSERT_EQ(run.status, 0) << run.log;
  json before = readJson(dir / "before.json"), picked = readJson(dir / "picked.json"),
       del = readJson(dir / "delete.json"), again = readJson(dir / "weld-again.json");
  ASSERT_FALSE(before.is_discarded() || picked.is_discarded() || del.is_discarded() || again.is_discarded());

  const std::string caption = "HUD/ToolTips/Panel/Caption", hint = "HUD/ToolTips/Panel/Hint";
  // Reads the fourth number of the highlight on the block's Body, which the checks below use as
  // the strength of the mark.
  auto mark = [](const json& dump) {
    return fieldsAt(dump, "Block_1x1/Body", "MeshRenderer").value("highlight", json::array())[3].get<double>();
  };
  ASSERT_NE(objectAt(before, "Block_1x1"), nullptr) << "the block was spawned";
  EXPECT_EQ(textAt(before, caption), "Weld") << "in English by default";
  EXPECT_EQ(textAt(before, hint), "Weld: shoot the first object");
  // The tolerance keeps the faint mark at 0.281 or less, clear of the 0.3 that a pick has to
  // exceed, so the two marks can't be confused.
  EXPECT_NEAR(mark(before), 0.28, 1e-3) << "aimed at as the weld's first part: the faint mark";

  const json* block = objectAt(picked, "Block_1x1");
  ASSERT_NE(block, nullptr);
  // The gun's field holds the id of the picked object, so it is compared with the id of the block
  // in the same dump.
  EXPECT_EQ(fieldsOf(picked, "ToolGun")["currentWeld"], (*block)["id"]) << "the shot picked the block";
  EXPECT_EQ(textAt(picked, hint), "Weld: shoot the second object to join them");
  EXPECT_GT(mark(picked), 0.3) << "the pick is marked";

  EXPECT_EQ(textAt(del, caption), "Delete");
  EXPECT_EQ(textAt(del, hint), "Delete: shoot an object to remove it");
  // The pointer still leads into the dump taken right after the shot, so this compares the pick
  // across the change of mode.
  EXPECT_EQ(fieldsOf(del, "ToolGun")["currentWeld"], (*block)["id"]) << "the pick is kept";
  EXPECT_NEAR(mark(del), 0.28, 1e-3) << "the pick shown only in Weld mode; here the faint mark of what delete takes";

  EXPECT_EQ(textAt(again, hint), "Weld: shoot the second object to join them");
  // No second shot was fired, so the stronger mark can only come from the pick that was kept
  // through Delete mode.
  EXPECT_GT(mark(again), 0.3);
}

TEST(HudTexts, DesktopHintsNameEveryControlAndTouchLabelsNoKeys) {
  auto dir = workDir("hud-texts");
  RunResult desk = runProgram(dir, std::string(kToSandbox) + "dump desktop.json\nquit\n", "--frames 300");
  ASSERT_EQ(desk.status, 0) << desk.log;
  // Both runs share one folder, so their dumps need different names. The scripts otherwise do the
  // same, and --mobile makes the difference under test.
  RunResult touch = runProgram(dir, std::string(kToSandbox) + "dump touch.json\nquit\n", "--mobile --frames 300");
  ASSERT_EQ(touch.status, 0) << touch.log;
  json desktop = readJson(dir / "desktop.json"), mobile = readJson(dir / "touch.json");
  ASSERT_FALSE(desktop.is_discarded() || mobile.is_discarded());

  const std::string hints = textAt(desktop, "HUD/PlayPanel/KeyHints");
  for (const char* control : {"W A S D", "mouse look", "left button", "right button", "wheel", "R rotate", "Q tools",
                              "Esc pause", "Space jump", "Y weapon", "K keypad", "Z undo"})
    EXPECT_NE(hints.find(control), std::string::npos) << control;

  // No on-screen label of the touch HUD names a desktop key.
  const std::regex key(R"(\((Y|Q|Esc|Space|[A-Z0-9]|Mouse\w*)\))");
  int labels = 0;
  for (const json& o : mobile["objects"]) {
    const std::string path = o["path"];
    // rfind with position 0 tests for a prefix. Hidden objects are skipped because only what the
    // player can see matters here.
    if (path.rfind("HUD/", 0) != 0 || o["active"] != true) continue;
    const json* text = component(o, "Text");
    if (!text) continue;
    ++labels;
    // The search looks for a key in brackets anywhere in the text: "Weapon (Y)" would fail, while
    // plain "Weapon" passes.
    EXPECT_FALSE(std::regex_search((*text)["fields"]["text"].get<std::string>(), key)) << path;
  }
  // Guards against an empty pass, as a HUD without active texts would satisfy the loop.
  EXPECT_GE(labels, 8);
  EXPECT_EQ(textAt(mobile, "HUD/PlayPanel/ActionPanel/Weapon/Label"), "Weapon");
}

}  // namespace
}  // namespace bw::e2e

/*
 * Checks the main menu's manager on a tiny menu built from JSON instead of the game's own scene.
 * Operations are called directly or through the type's operation table, and the results are read
 * from four places: which panels are active, the "Level" preference, whether a scene load is
 * pending, and the log. The tests that start a map stop at the pending load and run no frames
 * after it.
 */
#include "menus/MainMenuManager.h"

#include "MenusFixture.h"

namespace bw::test {

namespace {
// Only Main starts active. SandboxCard is the one button bound to LoadLevelEmptry, which makes
// Sandbox the only map a save may open in these tests.
constexpr const char* kMenu = R"([
  {"name": "Main", "active": true, "children": [{"name": "Quit"}]},
  {"name": "Maps", "active": false, "children": [{"name": "SandboxCard", "components": [{"type": "Button", "fields": {
     "onClick": [{"target": "Manager", "component": "MainMenuManager", "operation": "LoadLevelEmptry",
                  "argument": "Sandbox"}]}}]}]},
  {"name": "Saves", "active": false}, {"name": "Info", "active": false},
  {"name": "Manager", "components": [{"type": "MainMenuManager", "fields": {
     "main_menu": "Main", "load_menu": "Maps", "saves_menu": "Saves", "info_menu": "Info",
     "quit_button": "Main/Quit"}}]}
])";
}

class MainMenuManagerTest : public MenusTest {
 protected:
  MainMenuManagerTest() {
    // Registers the scene by name with an empty file path, enough for a load to be requested.
    engine_.scenes().addScene({"Sandbox", 2, ""});
    build(kMenu);
    manager = at("Manager").getComponent<MainMenuManager>();
  }
  // Joins the active panels in a fixed order, so two left open would read "Main,Maps" and none
  // would read "". Comparing with a single name therefore also proves that the others are hidden.
  std::string shown() {
    std::string out;
    for (const char* p : {"Main", "Maps", "Saves", "Info"})
      if (active(p)) out += std::string(out.empty() ? "" : ",") + p;
    return out;
  }
  MainMenuManager* manager = nullptr;
};

TEST_F(MainMenuManagerTest, EachPanelOperationLeavesExactlyItsPanelShown) {
  ASSERT_EQ(MainMenuManager::Instance(), manager);
  // Through the bound operations, as the menu's buttons call them.
  struct Step {
    const char* operation;
    const char* expected;
  };
  // MainMenu comes twice in a row to show that repeating an operation keeps its panel open, and
  // LoadMenu returns at the end to show that a panel can be reopened.
  const Step steps[] = {{"LoadMenu", "Maps"},   {"InfoMenu", "Info"}, {"SavesMenu", "Saves"},
                        {"MainMenu", "Main"},   {"MainMenu", "Main"}, {"LoadMenu", "Maps"}};
  for (const Step& s : steps) {
    const OpInfo* op = manager->type().findOp(s.operation);
    ASSERT_NE(op, nullptr) << s.operation;
    op->call(*manager, OpArg{});
    EXPECT_EQ(shown(), s.expected) << s.operation;
  }
}

TEST_F(MainMenuManagerTest, StartingAMapEmptyClearsTheLevelAndOpensTheMap) {
  engine_.prefs().setString("Level", "castle.xml");
  manager->LoadLevelEmptry("Sandbox");
  // The fallback "unset" tells a stored empty string from a missing key: the level must be cleared
  // by writing "".
  EXPECT_EQ(engine_.prefs().getString("Level", "unset"), "");
  EXPECT_TRUE(engine_.scenes().hasPendingLoad());
}

TEST_F(MainMenuManagerTest, OpeningASaveStoresItsFileName) {
  manager->LoadLevelFile("castle.xml", "Sandbox");
  EXPECT_EQ(engine_.prefs().getString("Level"), "castle.xml");
  EXPECT_TRUE(engine_.scenes().hasPendingLoad());
}

// A save's first line names its map, and anyone can edit it: only the maps
// that the Maps page starts open from the saves list.
TEST_F(MainMenuManagerTest, ASaveOpensOnlyAMapOfTheMapsPage) {
  // Registered as a scene but on no card, so being loadable is not enough for a save to open it.
  engine_.scenes().addScene({"UITest", 3, ""});
  struct Case {
    const char* map;
    bool opens;
  };
  // Sandbox must stay last: its load remains pending, and a refused case after it would then find
  // hasPendingLoad true.
  const Case cases[] = {{"Menu", false}, {"UITest", false}, {"Atlantis", false}, {"", false}, {"Sandbox", true}};
  for (const Case& c : cases) {
    // Reset for each case, so a refusal shows as "before.xml" left untouched.
    engine_.prefs().setString("Level", "before.xml");
    manager->LoadLevelFile("castle.xml", c.map);
    EXPECT_EQ(engine_.scenes().hasPendingLoad(), c.opens) << c.map;
    EXPECT_EQ(engine_.prefs().getString("Level"), c.opens ? "castle.xml" : "before.xml") << c.map;
    if (!c.opens) {
      EXPECT_TRUE(log_.contains(std::string("names \"") + c.map + "\", which is not a map of the Maps page")) << c.map;
    }
  }
}

TEST_F(MainMenuManagerTest, AnUnknownMapIsLoggedAndKeepsTheLevel) {
  engine_.prefs().setString("Level", "castle.xml");
  manager->LoadLevelEmptry("Atlantis");
  // A failed start must not clear the level, unlike the successful one above.
  EXPECT_EQ(engine_.prefs().getString("Level"), "castle.xml");
  EXPECT_FALSE(engine_.scenes().hasPendingLoad());
  EXPECT_TRUE(log_.contains("no map scene named \"Atlantis\""));
}

TEST_F(MainMenuManagerTest, MapButtonsReachTheManagerByTheirBoundOperation) {
  const OpInfo* op = MainMenuManager::staticType().findOp("LoadLevelEmptry");
  ASSERT_NE(op, nullptr);
  // The card's argument in the menu data is a string, so the operation has to accept one.
  EXPECT_EQ(op->arg, ArgKind::String);
  op->call(*manager, std::string("Sandbox"));
  EXPECT_TRUE(engine_.scenes().hasPendingLoad());
}

TEST_F(MainMenuManagerTest, OutsidePagesGoToTheHost) {
  manager->OpenURLFullVersion();
  manager->OpenVk();
  EXPECT_TRUE(log_.contains(std::string("host: open ") + MainMenuManager::kFullVersionUrl));
  EXPECT_TRUE(log_.contains(std::string("host: open ") + MainMenuManager::kCommunityUrl));
}

TEST_F(MainMenuManagerTest, EscapeOnAnyOtherPanelGoesBackToTheMainPanel) {
  // Press and release fall in separate frames, and the release lets the next call count as a new
  // press.
  auto escape = [&] {
    engine_.input().keyEvent(Key::Escape, true);
    frames(1);
    engine_.input().keyEvent(Key::Escape, false);
    frames(1);
  };
  for (const char* operation : {"LoadMenu", "SavesMenu", "InfoMenu"}) {
    manager->type().findOp(operation)->call(*manager, OpArg{});
    frames(1);
    // Guards against a hollow pass: if the operation had opened nothing, Main would already be
    // showing before Escape.
    ASSERT_NE(shown(), "Main") << operation;
    escape();
    EXPECT_EQ(shown(), "Main") << operation;
  }
  escape();
  EXPECT_EQ(shown(), "Main") << "on the main panel Escape changes nothing";
  EXPECT_FALSE(engine_.quitRequested());
}

TEST_F(MainMenuManagerTest, QuitEndsTheProgramWithStatusZeroAndShowsOnTheDesktop) {
  EXPECT_TRUE(active("Main/Quit"));
  EXPECT_FALSE(engine_.quitRequested());
  manager->type().findOp("Quit")->call(*manager, OpArg{});
  // Quit only raises a request, so the test goes on running and can read the exit code.
  EXPECT_TRUE(engine_.quitRequested());
  EXPECT_EQ(engine_.exitCode(), 0);
}

}  // namespace bw::test

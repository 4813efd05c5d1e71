// The tool menu's marks of what is chosen: its button groups follow the
// state, found from what each button's click does, so any tab, sub-tab or
// mode in the data is covered.
#include "menus/SelectionHighlight.h"

#include "MenusFixture.h"
#include "hud/CategoryChange.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "tools/ToolGun.h"

namespace bw::test {

namespace {

std::string tab(const std::string& name, const std::string& target, const std::string& op, int arg,
                const std::string& color) {
  return R"({"name": ")" + name + R"(", "components": [{"type": "RectTransform"},
      {"type": "Image", "fields": {"color": ")" + color + R"("}},
      {"type": "Button", "fields": {"onClick": [{"target": ")" + target + R"(", "component": ")" +
         (op == "ChangeCategory" ? "CategoryChange" : "GUIManager") + R"(", "operation": ")" + op +
         R"(", "argument": )" + std::to_string(arg) + "}]}}]}";
}

std::string row(const std::string& name, const std::string& buttons, const std::string& color = "#3070d0") {
  return R"({"name": ")" + name + R"(", "components": [{"type": "RectTransform"},
      {"type": "ButtonGroup", "fields": {"select_button_color": ")" + color + R"("}}], "children": [)" +
         buttons + "]}";
}

// Three category tabs (the third one added later, as a catalogue grows),
// two sub-tabs inside the first category and two mode buttons, each row a
// button group; and a close button that chooses nothing, in a group of its
// own (yellow when chosen) that follows its clicks alone.
std::string menu(bool shown = true) {
  const std::string cats = "Menu/Catalogue", subs = "Menu/Catalogue/P0";
  return "[" + std::string(R"({"name": "Menu", "active": )") + (shown ? "true" : "false") +
         std::string(R"(, "components": [{"type": "RectTransform"}, {"type": "SelectionHighlight",
      "fields": {"selectedOutline": "#ffffff", "outlineWidth": 3}}], "children": [)") +
         row("Tabs", tab("A", cats, "ChangeCategory", 0, "#202020") + "," +
                         tab("B", cats, "ChangeCategory", 1, "#303030") + "," +
                         tab("Figures", cats, "ChangeCategory", 2, "#404040")) +
         "," +
         row("Modes", tab("M0", "Services", "SetToolMode", 0, "#505050") + "," +
                          tab("M1", "Services", "SetToolMode", 1, "#606060")) +
         "," +
         row("Closing", R"({"name": "Close", "components": [{"type": "RectTransform"},
              {"type": "Image", "fields": {"color": "#a02020"}},
              {"type": "Button", "fields": {"onClick": [{"target": "Services", "component": "GUIManager",
                                                        "operation": "ToolMenu"}]}}]})",
             "#a0a000") +
         R"(,
            {"name": "Catalogue", "components": [{"type": "CategoryChange", "fields": {"category":
               ["Menu/Catalogue/P0", "Menu/Catalogue/P1", "Menu/Catalogue/P2"]}}], "children": [
              {"name": "P0", "components": [{"type": "CategoryChange", "fields": {"category":
                 ["Menu/Catalogue/P0/S0", "Menu/Catalogue/P0/S1"]}}], "children": [)" +
         row("SubTabs", tab("Sub0", subs, "ChangeCategory", 0, "#707070") + "," +
                            tab("Sub1", subs, "ChangeCategory", 1, "#808080")) +
         R"(, {"name": "S0"}, {"name": "S1", "active": false}]},
              {"name": "P1", "active": false}, {"name": "P2", "active": false}]}]},
         {"name": "Gun", "components": [{"type": "ToolGun"}]},
         {"name": "Services", "components": [
           {"type": "ScriptHelper", "fields": {"game_manager": "Services", "gui_manager": "Services"}},
           {"type": "GameManager", "fields": {"toolGun": "Gun"}}, {"type": "GUIManager"}]}])";
}

}  // namespace

class SelectionHighlightTest : public MenusTest {
 protected:
  explicit SelectionHighlightTest(bool shown = true) {
    build(menu(shown));
    frames(1);
  }
  // The buttons on screen drawn as chosen, by name, in menu order.
  std::string chosen() {
    std::string out;
    for (const char* path : {"Menu/Tabs/A", "Menu/Tabs/B", "Menu/Tabs/Figures", "Menu/Modes/M0", "Menu/Modes/M1",
                             "Menu/Closing/Close", "Menu/Catalogue/P0/SubTabs/Sub0",
                             "Menu/Catalogue/P0/SubTabs/Sub1"}) {
      const Image* image = at(path).getComponent<Image>();
      if (at(path).activeInHierarchy() && image->color == Color::rgb8(0x30, 0x70, 0xd0)) {
        EXPECT_EQ(image->outlineWidth, 3) << path;
        out += std::string(out.empty() ? "" : " ") + at(path).name();
      }
    }
    return out;
  }
  Color colourOf(const std::string& path) { return at(path).getComponent<Image>()->color; }
  void click(const std::string& path) {
    at(path).getComponent<Button>()->Press();
    frames(1);
  }
};

TEST_F(SelectionHighlightTest, TheShownTabsAndTheCurrentModeAreMarked) {
  EXPECT_EQ(chosen(), "A M0 Sub0");
  click("Menu/Tabs/Figures");
  EXPECT_EQ(chosen(), "Figures M0") << "the sub-tabs went with their category";
  EXPECT_EQ(colourOf("Menu/Catalogue/P0/SubTabs/Sub0"), Color::rgb8(0x30, 0x70, 0xd0))
      << "a hidden category keeps its sub-tab's mark for when it shows again";
  EXPECT_EQ(colourOf("Menu/Tabs/A"), Color::rgb8(0x20, 0x20, 0x20)) << "back to its own colour";
  click("Menu/Tabs/A");
  click("Menu/Catalogue/P0/SubTabs/Sub1");
  click("Menu/Modes/M1");
  EXPECT_EQ(chosen(), "A M1 Sub1");
  EXPECT_EQ(colourOf("Menu/Catalogue/P0/SubTabs/Sub0"), Color::rgb8(0x70, 0x70, 0x70));
  EXPECT_EQ(colourOf("Menu/Modes/M0"), Color::rgb8(0x50, 0x50, 0x50));
  EXPECT_EQ(colourOf("Menu/Closing/Close"), Color::rgb8(0xa0, 0xa0, 0x00))
      << "a group of buttons that choose nothing shows its own choice";
  EXPECT_EQ(at("Menu/Closing/Close").getComponent<Image>()->outlineWidth, 0);
}

TEST_F(SelectionHighlightTest, MarksFollowTheStateWhoeverChangesIt) {
  // Not through the buttons: the gun's mode set directly, a panel shown by
  // its manager, and an unknown mode that no button stands for.
  at("Gun").getComponent<ToolGun>()->SetMode(1);
  at("Menu/Catalogue").getComponent<CategoryChange>()->ChangeCategory(1);
  frames(1);
  EXPECT_EQ(chosen(), "B M1");
  at("Gun").getComponent<ToolGun>()->SetMode(6);
  frames(1);
  EXPECT_EQ(chosen(), "B");
  // While the menu is hidden nothing is touched; shown again, it is current.
  at("Menu").setActive(false);
  at("Menu/Catalogue").getComponent<CategoryChange>()->ChangeCategory(0);
  at("Gun").getComponent<ToolGun>()->SetMode(0);
  at("Menu").setActive(true);
  EXPECT_EQ(chosen(), "A M0 Sub0") << "right on the frame it shows";
}

// The game's tool menu starts hidden: its groups are made when it first
// shows, after the state has moved on.
class SelectionHighlightFirstShownTest : public SelectionHighlightTest {
 protected:
  SelectionHighlightFirstShownTest() : SelectionHighlightTest(false) {}
};

TEST_F(SelectionHighlightFirstShownTest, AMenuFirstShownAfterTheStateMovedShowsTheStateAndGivesColoursBack) {
  at("Gun").getComponent<ToolGun>()->SetMode(1);
  at("Menu").setActive(true);
  frames(1);
  EXPECT_EQ(chosen(), "A M1 Sub0") << "on the first frame drawn";
  frames(2);  // the groups' first frame must not take the mark for their own colour
  EXPECT_EQ(chosen(), "A M1 Sub0");
  click("Menu/Modes/M0");
  EXPECT_EQ(chosen(), "A M0 Sub0");
  EXPECT_EQ(colourOf("Menu/Modes/M1"), Color::rgb8(0x60, 0x60, 0x60));
}

}  // namespace bw::test

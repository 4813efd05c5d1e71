// The drop-down and the button group on small fixtures: what shows at
// creation, what each choice raises and which colours come back.
#include <string>
#include <vector>

#include "../menus/MenusFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "widgets/ButtonGroup.h"
#include "widgets/DropDownMy.h"

namespace bw::test {

namespace {

// A head button with its label and a list panel holding the entry
// template (background, label, check mark).
std::string dropDown(int number) {
  // The number is spliced between two raw literals, so the result is still one JSON array. Only
  // Item0 is built here; the Item1 and Item2 that the tests look up have to come from the
  // drop-down itself, one entry for each of the three elements.
  return R"([{"name": "Drop", "active": false, "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"},
      {"type": "DropDownMy", "fields": {"elements": ["Low", "Mid", "High"], "button": "Drop/List/Item0",
        "button_parent": "Drop/List", "scroll_rect": "Drop/List", "number": )" +
         std::to_string(number) + R"(}}],
    "children": [{"name": "Label", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
      {"name": "List", "components": [{"type": "RectTransform"}], "children": [
        {"name": "Item0", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}],
         "children": [{"name": "Label", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
                      {"name": "Check", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]}]}]}])";
}

}  // namespace

// Builds one drop-down per create() call and records in `raised`, in order, each index its
// onValueChange passes on.
class DropDownTest : public MenusTest {
 protected:
  void create(int number) {
    // Built inactive, so that the recorder listens before the drop-down is created.
    raised.clear();
    build(dropDown(number));
    drop().onValueChange.addListener([this](int i) { raised.push_back(i); });
    // No frame is run after this, so whatever creation raises must already be in `raised` when the
    // call returns.
    at("Drop").setActive(true);
  }
  // Looked up afresh on each call, because a test may destroy "Drop" and build another; a kept
  // reference would dangle.
  DropDownMy& drop() { return *at("Drop").getComponent<DropDownMy>(); }
  std::string shown() { return at("Drop/Label").getComponent<Text>()->text; }
  // Which entries' check marks show, as their indices.
  std::string checked() {
    std::string out;
    // The last character of each path is the entry's index, so a lone mark on Item2 gives "2" and
    // marks on Item0 and Item2 would give "02". This works only while indices have one digit. The
    // mark's own active flag is read, and the tests do so with the list closed.
    for (const char* entry : {"Drop/List/Item0", "Drop/List/Item1", "Drop/List/Item2"})
      if (at(std::string(entry) + "/Check").activeSelf()) out += entry[std::string(entry).size() - 1];
    return out;
  }
  std::vector<int> raised;
};

TEST_F(DropDownTest, CreationShowsTheNumberAndRaisesOnlyWhenItIsNotZero) {
  struct Case {
    int number;
    std::string shown, checked;
    std::vector<int> raised;
  };
  for (const Case& c : {Case{0, "Low", "0", {}}, Case{2, "High", "2", {2}}}) {
    SCOPED_TRACE(c.number);
    create(c.number);
    EXPECT_EQ(raised, c.raised);
    EXPECT_EQ(shown(), c.shown);
    EXPECT_EQ(checked(), c.checked);
    EXPECT_EQ(drop().number, c.number);
    EXPECT_EQ(at("Drop/List/Item1").getComponentInChildren<Text>(true)->text, "Mid");
    EXPECT_EQ(at("Drop/List/Item2").getComponentInChildren<Text>(true)->text, "High");
    EXPECT_FALSE(drop().listOpen());
    // The old object has to be gone before the next case builds its own "Drop", since every lookup
    // goes by path.
    scene().destroy(&at("Drop"));
    frames(1);
  }
}

TEST_F(DropDownTest, AChoiceAndADisableCloseTheList) {
  create(0);
  at("Drop").getComponent<Button>()->Press();
  EXPECT_TRUE(drop().listOpen());
  at("Drop/List/Item2").getComponent<Button>()->Press();
  EXPECT_FALSE(drop().listOpen());
  EXPECT_EQ(shown(), "High");
  EXPECT_EQ(checked(), "2");
  // One 2 comes from the click on Item2 and one from this call; create(0) added none.
  drop().SetNumber(2);  // the same choice again still raises
  EXPECT_EQ(raised, (std::vector<int>{2, 2}));

  // Opened again so that disabling the component has an open list to close.
  drop().ActiveMainPanel();
  ASSERT_TRUE(drop().listOpen());
  drop().setEnabled(false);
  EXPECT_FALSE(drop().listOpen());

  drop().SetNumber(7);  // no such entry: nothing changes
  EXPECT_EQ(drop().number, 2);
  EXPECT_EQ(raised.size(), 2u);
}

class ButtonGroupTest : public MenusTest {
 protected:
  // With `runFirstFrame` false the group is left before its first frame, so a test can make a
  // choice that early.
  void create(int selected, bool runFirstFrame = true) {
    build(R"([{"name": "Group", "components": [{"type": "RectTransform"}, {"type": "ButtonGroup", "fields": {
        "with_text": true, "selected": )" +
          std::to_string(selected) + R"(, "select_button_color": "#3070d0", "select_text_color": "#ffff00"}}],
      "children": [)" + button("B0", "#101010") + "," + button("B1", "#202020") + "," + button("B2", "#303030") +
          "]}]");
    if (runFirstFrame) frames(1);
  }
  // Each button gets its own background colour, so a restored colour also shows whose it is; the
  // labels all share one grey. The object is returned without a comma, which create() adds between
  // buttons.
  static std::string button(const std::string& name, const std::string& color) {
    return R"({"name": ")" + name + R"(", "components": [{"type": "RectTransform"},
        {"type": "Image", "fields": {"color": ")" + color + R"("}}, {"type": "Button"}],
        "children": [{"name": "Label", "components": [{"type": "RectTransform"},
          {"type": "Text", "fields": {"color": "#c0c0c0"}}]}]})";
  }
  Color image(const std::string& b) { return at("Group/" + b).getComponent<Image>()->color; }
  Color text(const std::string& b) { return at("Group/" + b + "/Label").getComponent<Text>()->color; }
  void click(const std::string& b) { at("Group/" + b).getComponent<Button>()->Press(); }
  // These repeat the hex colours in the JSON of create() and button(), and must change together
  // with them.
  const Color blue = Color::rgb8(0x30, 0x70, 0xd0), yellow = Color::rgb8(0xff, 0xff, 0x00),
              grey = Color::rgb8(0xc0, 0xc0, 0xc0);
};

TEST_F(ButtonGroupTest, TheFirstFrameShowsTheSelectionClampedToTheGroup) {
  // Three buttons give indices 0 to 2, so 5 becomes 2.
  create(5);
  EXPECT_EQ(at("Group").getComponent<ButtonGroup>()->selected, 2);
  EXPECT_EQ(image("B2"), blue);
  EXPECT_EQ(text("B2"), yellow);
  EXPECT_EQ(image("B0"), Color::rgb8(0x10, 0x10, 0x10));
}

TEST_F(ButtonGroupTest, NoSelectionRestoresNothingOnTheFirstClick) {
  // Unlike a number that is too large, -1 is not moved to a valid index: no button starts out
  // highlighted, and the first click has no previous one to restore.
  create(-1);
  for (const char* b : {"B0", "B1", "B2"}) EXPECT_NE(image(b), blue) << b;
  click("B1");
  EXPECT_EQ(image("B1"), blue);
  EXPECT_EQ(image("B0"), Color::rgb8(0x10, 0x10, 0x10));
  EXPECT_EQ(image("B2"), Color::rgb8(0x30, 0x30, 0x30));
}

TEST_F(ButtonGroupTest, AChoiceMadeBeforeTheFirstFrameIsWhatItShows) {
  create(0, false);
  at("Group").getComponent<ButtonGroup>()->ClickButton(1);
  frames(1);
  EXPECT_EQ(image("B1"), blue);
  EXPECT_EQ(image("B0"), Color::rgb8(0x10, 0x10, 0x10));
  // If the group took B1's own colours only after highlighting it, this click would give blue back
  // instead of #202020.
  click("B2");
  EXPECT_EQ(image("B1"), Color::rgb8(0x20, 0x20, 0x20)) << "its own colour, not the chosen one";
  EXPECT_EQ(text("B1"), grey);
}

TEST_F(ButtonGroupTest, AnotherChoiceGivesThePreviousButtonItsColoursBack) {
  create(0);
  click("B1");
  EXPECT_EQ(image("B0"), Color::rgb8(0x10, 0x10, 0x10));
  EXPECT_EQ(text("B0"), grey);
  EXPECT_EQ(image("B1"), blue);
  // The repeat must not take the highlight for B1's own colour; the click on B2 below shows that
  // #202020 is still remembered.
  click("B1");  // again: nothing visible changes
  EXPECT_EQ(image("B1"), blue);
  click("B2");
  EXPECT_EQ(image("B1"), Color::rgb8(0x20, 0x20, 0x20));
  // A click index out of range is not clamped as the starting selection is: 9 leaves B2
  // highlighted.
  at("Group").getComponent<ButtonGroup>()->ClickButton(9);  // outside the group: refused
  EXPECT_EQ(image("B2"), blue);
}

}  // namespace bw::test

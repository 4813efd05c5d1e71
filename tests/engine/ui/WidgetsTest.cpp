// Layouts, sliders, input fields and scroll lists.
#include "UiFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace bw::test {
namespace {

// Each check compares screen rectangles with padding, cell size and spacing worked out by hand.
// Layout runs inside frame(), so rectangles are read only after a frame has followed the last
// change.
TEST_F(UiTest, TwentyFourChildrenOfAGridLandInOrder) {
  buildObjects(canvas(R"([{"name": "Grid", "components": [
    {"type": "RectTransform", "fields": {"sizeDelta": [800, 900]}},
    {"type": "GridLayoutGroup", "fields": {"cellSize": [100, 50], "spacing": [10, 5], "constraint": 1,
                                            "constraintCount": 4, "padding": {"left": 7, "top": 3}}}]}])"));
  GameObject* grid = find("Canvas/Grid");
  std::vector<GameObject*> items;
  // One item more than the grid will show: the 25th is switched off after the loop, so inactive
  // children are covered both in the middle and at the end of the child list.
  for (int i = 0; i < 25; ++i) {
    GameObject* item = scene().createObject("Item" + std::to_string(i), grid);
    item->addComponent<RectTransform>();
    items.push_back(item);
    if (i == 5) {
      // An inactive child takes no cell.
      GameObject* hidden = scene().createObject("Hidden", grid);
      // This child sits between Item5 and Item6. If it took a cell, Item6 and all later items
      // would land one cell further on and fail the position checks below.
      hidden->addComponent<RectTransform>();
      hidden->setActive(false);
    }
  }
  items.back()->setActive(false);
  // Dropped from the list as well, so that items holds just the 24 children expected to have a
  // cell.
  items.pop_back();
  frame();
  const UiRect g = grid->getComponent<RectTransform>()->screenRect();
  // The grid is centred on (960, 540): 960 - 800 / 2 = 560 for the left edge and 540 + 900 / 2 =
  // 990 for the top one. The y axis points up, so max.y is the top.
  EXPECT_FLOAT_EQ(g.min.x, 560);
  EXPECT_FLOAT_EQ(g.max.y, 990);
  for (int i = 0; i < 24; ++i) {
    const UiRect r = items[static_cast<size_t>(i)]->getComponent<RectTransform>()->screenRect();
    // Cells fill row by row, four to a row. Item 6 gets column 2, row 1: its left edge is 560 + 7
    // + 2 * 110 = 787 and its top is 990 - 3 - 55 = 932. A step is the cell plus its spacing, 100
    // + 10 across and 50 + 5 down.
    const int col = i % 4, row = i / 4;
    EXPECT_NEAR(r.min.x, g.min.x + 7 + col * 110, 1e-3) << i;
    EXPECT_NEAR(r.max.y, g.max.y - 3 - row * 55, 1e-3) << i;
    EXPECT_NEAR(r.width(), 100, 1e-3);
    EXPECT_NEAR(r.height(), 50, 1e-3);
  }
  // A flexible grid fits as many columns as the width takes.
  grid->getComponent<GridLayoutGroup>()->constraint = GridLayoutGroup::Constraint::Flexible;
  frame();
  int cols = 0, rows = 0;
  // gridShape returns the column and row counts through its last two arguments.
  grid->getComponent<GridLayoutGroup>()->gridShape(24, cols, rows);
  // The added 10 is one spacing: n columns have only n - 1 gaps, so the last column needs none
  // after it. 803 / 110 is 7.3, rounded down.
  EXPECT_EQ(cols, 7);  // (800 - 7 + 10) / 110
  // 24 items in rows of seven fill three rows and leave three items for a fourth.
  EXPECT_EQ(rows, 4);
  EXPECT_NEAR(items[7]->getComponent<RectTransform>()->screenRect().max.y, g.max.y - 3 - 55, 1e-3);
}

// The list starts 10 high, so its final height can come only from the fitter, and B is there to
// show that an ignored child adds neither its height nor a gap.
TEST_F(UiTest, VerticalLayoutStacksChildrenAndFitsItsContent) {
  buildObjects(canvas(R"([{"name": "List", "components": [
    {"type": "RectTransform", "fields": {"sizeDelta": [300, 10]}},
    {"type": "VerticalLayoutGroup", "fields": {"spacing": 4, "padding": {"left": 10, "right": 10, "top": 6, "bottom": 2}}},
    {"type": "ContentSizeFitter", "fields": {"verticalFit": 2}}],
    "children": [
      {"name": "A", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [50, 30]}}]},
      {"name": "B", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [50, 40]}},
                                   {"type": "LayoutElement", "fields": {"ignoreLayout": true}}]},
      {"name": "C", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [50, 20]}}]}]}])"));
  frame();
  const UiRect list = component<RectTransform>("Canvas/List")->screenRect();
  // Top padding, A, one gap, C and bottom padding make 62. Counting B would add its 40 and a
  // second gap of 4.
  EXPECT_NEAR(list.height(), 6 + 30 + 4 + 20 + 2, 1e-3);
  const UiRect a = component<RectTransform>("Canvas/List/A")->screenRect();
  const UiRect c = component<RectTransform>("Canvas/List/C")->screenRect();
  EXPECT_NEAR(a.max.y, list.max.y - 6, 1e-3);
  EXPECT_NEAR(a.min.x, list.min.x + 10, 1e-3);
  // 300 less 10 of padding on each side; the child's own width of 50 is overridden.
  EXPECT_NEAR(a.width(), 280, 1e-3) << "child control forces the width";
  // C follows A directly, one spacing below it, although B stands between them in the child list.
  EXPECT_NEAR(c.max.y, a.min.y - 4, 1e-3);
  // B keeps the place its own RectTransform gives it, the centre of the list, even after the list
  // has grown.
  EXPECT_NEAR(component<RectTransform>("Canvas/List/B")->screenRect().center().y, list.center().y, 1e-3);
}

// The range 1 to 21 spans 20 units and Area stretches over the full 400 pixels of the slider, so
// one unit is 20 pixels. The paths start at Canvas because canvas() puts these objects under it.
const char* kSlider = R"([
  {"name": "Target", "components": [{"type": "UiProbe"}]},
  {"name": "Slider", "components": [
    {"type": "RectTransform", "fields": {"sizeDelta": [400, 40]}},
    {"type": "Slider", "fields": {"minValue": 1, "maxValue": 21, "value": 5,
      "fillRect": "Canvas/Slider/Area/Fill", "handleRect": "Canvas/Slider/Area/Handle",
      "onValueChanged": [{"target": "Canvas/Target", "component": "UiProbe", "operation": "TakeFloat"}]}}],
   "children": [{"name": "Area", "components": [
       {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}}],
     "children": [
       {"name": "Fill", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [0, 0]}}, {"type": "Image"}]},
       {"name": "Handle", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [20, 0]}}, {"type": "Image"}]}]}]}
])";

// The probe records each raised value, so the expected vectors show both which calls notify and in
// which order.
TEST_F(UiTest, ASliderRaisesOnlyRealChanges) {
  buildObjects(canvas(kSlider));
  frame();
  Slider* slider = component<Slider>("Canvas/Slider");
  UiProbe* target = component<UiProbe>("Canvas/Target");
  EXPECT_FLOAT_EQ(slider->value(), 5);
  slider->setValue(5);
  EXPECT_TRUE(target->floats.empty()) << "the current value raises nothing";
  slider->setValue(12.5f);
  slider->setValue(99);   // clamped to 21
  slider->setValue(21);   // already 21
  // Changes the value to 3 silently. The NaN after it is dropped without an event, which is why 3
  // is still the value read below.
  slider->setValueWithoutNotify(3);
  slider->setValue(std::nanf(""));
  EXPECT_EQ(target->floats, (std::vector<float>{12.5f, 21}));
  EXPECT_FLOAT_EQ(slider->value(), 3);
  slider->wholeNumbers = true;
  // 7.4 is stored and raised as 7. The next call also rounds to 7, and because the comparison is
  // made on the rounded value it raises nothing.
  slider->setValue(7.4f);
  slider->setValue(6.6f);  // rounds to 7 as well
  EXPECT_EQ(target->floats, (std::vector<float>{12.5f, 21, 7}));

  // The fill reaches the value and the handle sits on it.
  frame();
  // The value is 7, so the fraction is (7 - 1) / 20 = 0.3, or 120 pixels from the left edge of the
  // area.
  const UiRect area = component<RectTransform>("Canvas/Slider/Area")->screenRect();
  EXPECT_NEAR(component<RectTransform>("Canvas/Slider/Area/Fill")->screenRect().max.x, area.min.x + 400 * 0.3f, 1e-3);
  EXPECT_NEAR(component<RectTransform>("Canvas/Slider/Area/Handle")->screenRect().center().x,
              area.min.x + 400 * 0.3f, 1e-3);

  // Pressing and dragging set the value from the pointer, without a threshold.
  target->floats.clear();
  // 100 of 400 pixels is a quarter of the range: 1 + 0.25 * 20 = 6.
  pointer(PointerPhase::Down, {area.min.x + 100, area.center().y});
  frame();
  // Two pixels further gives 6.1, which rounds to 6 again, so this move adds no event.
  pointer(PointerPhase::Move, {area.min.x + 102, area.center().y});
  frame();
  // Far past the right end, the value is clamped to 21. The move and the release arrive in one
  // frame, and the move still counts.
  pointer(PointerPhase::Move, {area.max.x + 300, area.center().y});
  pointer(PointerPhase::Up, {area.max.x + 300, area.center().y});
  frame();
  EXPECT_EQ(target->floats, (std::vector<float>{6, 21}));
}

// The probe tells the events apart: strings are text changes, hits are finished edits and ints are
// clicks on Jump, whose shortcut is a key that is also used in typing.
TEST_F(UiTest, AnInputFieldTakesTypingUntilReturn) {
  buildObjects(canvas(R"([
    {"name": "Target", "components": [{"type": "UiProbe"}]},
    {"name": "Name", "components": [
      {"type": "RectTransform", "fields": {"sizeDelta": [400, 50]}}, {"type": "Image"},
      {"type": "InputField", "fields": {"textComponent": "Canvas/Name/Text", "placeholder": "Canvas/Name/Hint",
        "characterLimit": 5,
        "onValueChanged": [{"target": "Canvas/Target", "component": "UiProbe", "operation": "TakeString"}],
        "onEndEdit": [{"target": "Canvas/Target", "component": "UiProbe", "operation": "Hit"}]}}],
     "children": [
       {"name": "Text", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
       {"name": "Hint", "components": [{"type": "RectTransform"}, {"type": "Text", "fields": {"text": "Name..."}}]}]},
    {"name": "Jump", "components": [{"type": "RectTransform", "fields": {"anchoredPosition": [0, -300]}},
      {"type": "Image"}, {"type": "Shortcut", "fields": {"binding": "Space"}},
      {"type": "Button", "fields": {"onClick": [{"target": "Canvas/Target", "component": "UiProbe", "operation": "TakeInt", "argument": 1}]}}]}
  ])"));
  frame();
  InputField* field = component<InputField>("Canvas/Name");
  UiProbe* target = component<UiProbe>("Canvas/Target");
  Text* hint = component<Text>("Canvas/Name/Hint");
  EXPECT_TRUE(hint->enabled());
  // Typed with no field focused, this text is lost, not kept for later: it does not turn up in the
  // strings checked further down.
  input().textEvent("ab");
  frame();
  EXPECT_TRUE(target->strings.empty()) << "not focused yet";

  EXPECT_FALSE(input().textInputWanted()) << "no keyboard before a field has focus";
  tap(pointOf("Canvas/Name"));
  ASSERT_TRUE(field->isFocused());
  EXPECT_TRUE(ui_.wantsTextInput());
  // The UI system wants text input as soon as the field has focus, but the input object is checked
  // after one more frame has passed that wish on.
  frame();
  EXPECT_TRUE(input().textInputWanted()) << "the platform is asked for text input";
  // Cyrillic letters take two bytes each in UTF-8, so the limit and Backspace must work on
  // characters, not bytes. With "ивет" the text would be six characters; the last is cut off.
  input().textEvent("Пр");
  frame();
  input().textEvent("ивет");  // the limit keeps 5 characters
  // Only the key event is sent, with no space character, so the text stays as it is and the press
  // tests the shortcut alone.
  input().keyEvent(Key::Space, true);
  frame();
  input().keyEvent(Key::Space, false);
  input().keyEvent(Key::Backspace, true);
  frame();
  input().keyEvent(Key::Backspace, false);
  // One event per change, each with the whole text. Backspace takes off the two bytes of one
  // letter together.
  EXPECT_EQ(target->strings, (std::vector<std::string>{"Пр", "Приве", "Прив"}));
  EXPECT_EQ(component<Text>("Canvas/Name/Text")->text, "Прив");
  EXPECT_FALSE(hint->enabled());
  EXPECT_TRUE(target->ints.empty()) << "Space goes to the text, not to the shortcut";
  EXPECT_EQ(target->hits, 0);

  // Return ends the edit and keeps the text; the end event is raised once, here, and not by the
  // earlier changes.
  input().keyEvent(Key::Return, true);
  frame();
  input().keyEvent(Key::Return, false);
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(target->hits, 1);
  EXPECT_EQ(field->text(), "Прив");
  frame();
  EXPECT_FALSE(input().textInputWanted()) << "the keyboard goes with the focus";

  // A press elsewhere ends the edit too.
  tap(pointOf("Canvas/Name"));
  ASSERT_TRUE(field->isFocused());
  // This point is far from the field in the middle of the canvas. The end event comes although
  // nothing was typed during this second focus.
  tap({50, 50});
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(target->hits, 2);
}

// Fast typing puts several presses into one frame and a held key repeats:
// each press of Backspace deletes one character, in its place among the
// characters typed in the same frame; a held one deletes again after half a
// second and then 25 times a second. Ctrl+A selects the whole text, which
// the next character (or Backspace) replaces.
TEST_F(UiTest, EveryBackspaceCountsAHeldOneRepeatsAndCtrlASelectsAll) {
  buildObjects(canvas(R"([
    {"name": "Name", "components": [
      {"type": "RectTransform", "fields": {"sizeDelta": [400, 50]}}, {"type": "Image"},
      {"type": "InputField", "fields": {"textComponent": "Canvas/Name/Text"}}],
     "children": [{"name": "Text", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]}
  ])"));
  frame();
  InputField* field = component<InputField>("Canvas/Name");
  tap(pointOf("Canvas/Name"));
  ASSERT_TRUE(field->isFocused());
  frame();
  // Press and release with no frame between them: the key is already up when the frame runs, so
  // the field has to count press events and cannot rely on the key's state.
  auto backspace = [this] {
    input().keyEvent(Key::Backspace, true);
    input().keyEvent(Key::Backspace, false);
  };

  // Typed, then three presses of Backspace, all in one frame.
  input().textEvent("pizza");
  backspace();
  backspace();
  backspace();
  frame();
  // Five characters less three.
  EXPECT_EQ(field->text(), "pi");
  // In the order they came: "ab", a Backspace, "c".
  input().textEvent("ab");
  backspace();
  input().textEvent("c");
  frame();
  // "pi" grows to "piab", loses the b, then gains the c. Handling all text first and the keys
  // afterwards would give "piab" instead.
  EXPECT_EQ(field->text(), "piac");

  // Held: one at the press, none more before half a second, then 25 a second.
  field->setText("abcdefghijklmnopqrstuvwxyz0123456789");
  // The text has 36 characters, enough that the repeats cannot empty it and hide a wrong count.
  input().keyEvent(Key::Backspace, true);
  frame();
  EXPECT_EQ(field->text().size(), 35u);
  frame(25);  // 0.43 s held
  EXPECT_EQ(field->text().size(), 35u) << "no repeat before the delay";
  frame(35);  // 1.0 s held: 0.5 s of repeats at 25 a second
  size_t left = field->text().size();
  // Half a second at 25 a second is 12.5 deletions; the range of 12 to 14 leaves room for where
  // the frames fall.
  EXPECT_GE(left, 35u - 14u);
  EXPECT_LE(left, 35u - 12u);
  input().keyEvent(Key::Backspace, false);
  // Another half second, in which a repeat still running would delete about twelve more.
  frame(30);
  EXPECT_EQ(field->text().size(), left) << "released, it stops";

  // Where the keyboard repeats the held key itself (a desktop window), each
  // of its repeats deletes one and ours stays out of the way.
  field->setText("abcdefghijklmnopqrstuvwxyz0123456789");
  input().keyEvent(Key::Backspace, true);
  frame();
  for (int i = 0; i < 30; ++i) {
    // The key stays down for the whole second, past the half-second delay. If the field's own
    // repeats ran as well, the five characters that should remain would be gone too.
    input().keyRepeatEvent(Key::Backspace);
    frame(2);  // 30 repeats a second, for a second
  }
  input().keyEvent(Key::Backspace, false);
  frame();
  EXPECT_EQ(field->text().size(), 36u - 1u - 30u);
  field->setText("abcdef");
  left = field->text().size();

  // Ctrl+A, then a character: the character is the whole text.
  input().keyEvent(Key::LeftControl, true);
  input().keyEvent(Key::A, true);
  // Control and A are both down in this frame; releasing them afterwards does not drop the
  // selection.
  frame();
  input().keyEvent(Key::A, false);
  input().keyEvent(Key::LeftControl, false);
  EXPECT_TRUE(field->allSelected());
  EXPECT_EQ(field->text().size(), left) << "selecting changes nothing yet";
  UiRect selection;
  // Fills in the rectangle and returns true while there is a selection to show.
  EXPECT_TRUE(field->selectionScreenRect(selection));
  EXPECT_GT(selection.width(), 10.0f);
  input().textEvent("x");
  frame();
  EXPECT_EQ(field->text(), "x");
  EXPECT_FALSE(field->allSelected());
  // Ctrl+A, then Backspace: empty.
  input().textEvent("yz");
  frame();
  // Everything up to the Backspace falls into one frame, and Control is up again before that frame
  // runs. A must therefore be judged by whether Control was down when A was pressed. The right
  // Control key counts like the left one.
  input().keyEvent(Key::RightControl, true);
  input().keyEvent(Key::A, true);
  input().keyEvent(Key::A, false);
  input().keyEvent(Key::RightControl, false);
  backspace();
  frame();
  // A single Backspace removes all of "xyz", because the whole text was selected.
  EXPECT_EQ(field->text(), "");
  // A plain A types; it does not select.
  input().keyEvent(Key::A, true);
  // A plain letter arrives as a key event and a character. Only the character adds text, so the
  // result is one "a", not two.
  input().textEvent("a");
  frame();
  input().keyEvent(Key::A, false);
  EXPECT_EQ(field->text(), "a");
  EXPECT_FALSE(field->allSelected());
}

// Ten items of 50 pixels make 500 pixels of content in a view of 200, which leaves 300 to scroll.
// The items share one name, so they are reached by position, and the number each click sends tells
// which one was hit.
TEST_F(UiTest, AScrollListMovesByDragAndWheelAndItsItemsStillClick) {
  std::string items;
  for (int i = 0; i < 10; ++i) {
    // The comma goes before every item but the first, to keep the JSON array valid; the loop index
    // becomes the argument of the click.
    items += std::string(i ? "," : "") + R"({"name": "Item", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [0, 50]}},
       {"type": "Image"}, {"type": "Button", "fields": {"onClick": [{"target": "Canvas/Target", "component": "UiProbe", "operation": "TakeInt", "argument": )" +
             std::to_string(i) + "}]}}]}";
  }
  buildObjects(canvas(R"([{"name": "Target", "components": [{"type": "UiProbe"}]},
    {"name": "List", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [300, 200]}}, {"type": "Image"},
       {"type": "RectMask"}, {"type": "ScrollRect", "fields": {"content": "Canvas/List/Content"}}],
     "children": [{"name": "Content", "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 0]}},
        {"type": "VerticalLayoutGroup", "fields": {"childControlHeight": true}},
        {"type": "ContentSizeFitter", "fields": {"verticalFit": 2}}],
       "children": [)" + items + "]}]}]"));
  frame();
  UiProbe* target = component<UiProbe>("Canvas/Target");
  ScrollRect* scroll = component<ScrollRect>("Canvas/List");
  const UiRect view = component<RectTransform>("Canvas/List")->screenRect();
  EXPECT_NEAR(component<RectTransform>("Canvas/List/Content")->screenRect().height(), 500, 1e-3);
  // 1 is the top of the list and 0 the bottom.
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-5);

  // A tap on the second item clicks it.
  tap({view.center().x, view.max.y - 75});
  EXPECT_EQ(target->ints, (std::vector<int>{1}));

  // A drag up by 120 pixels scrolls and clicks nothing.
  const Vec2 from{view.center().x, view.max.y - 25};
  // The press lands on item 0, 25 pixels below the top, so a drag mistaken for a click would add a
  // 0 to the recorded numbers.
  pointer(PointerPhase::Down, from);
  frame();
  pointer(PointerPhase::Move, from + Vec2{0, 60});
  frame();
  pointer(PointerPhase::Move, from + Vec2{0, 120});
  pointer(PointerPhase::Up, from + Vec2{0, 120});
  frame();
  EXPECT_EQ(target->ints, (std::vector<int>{1}));
  // Moving the content up by 120 puts its top edge 120 pixels above the view's.
  EXPECT_NEAR(component<RectTransform>("Canvas/List/Content")->screenRect().max.y, view.max.y + 120, 1e-3);
  // The item now at the top is item 2 (pixels 100..150 of the list).
  tap({view.center().x, view.max.y - 10});
  // 10 pixels below the view's top is now 120 + 10 = 130 in the content, inside item 2.
  EXPECT_EQ(target->ints, (std::vector<int>{1, 2}));

  // The wheel scrolls where the mouse is, and the list stops at its ends.
  input().mouseMoveTo(view.center());
  // One wheel step moves 40 pixels, as the check after the next event shows, so this asks for 800
  // when only 180 are left. The content stops with its bottom edge on the view's.
  input().wheelEvent(-20);
  frame();
  EXPECT_NEAR(component<RectTransform>("Canvas/List/Content")->screenRect().min.y, view.min.y, 1e-3);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0, 1e-5);
  input().wheelEvent(1);
  frame();
  EXPECT_NEAR(component<RectTransform>("Canvas/List/Content")->screenRect().min.y, view.min.y - 40, 1e-3);

  // Items outside the viewport are clipped for pointers too.
  scroll->setVerticalNormalizedPosition(1);
  // Puts the content back at the top before the tap, so that the point below the view falls on
  // item 4: 200 + 25 = 225, within 200 to 250.
  frame();
  tap({view.center().x, view.min.y - 25});  // item 4 lies there, hidden
  EXPECT_EQ(target->ints, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace bw::test

// Pointer events: buttons, drags, several touches, event triggers and
// desktop shortcuts.
#include "UiFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/Shortcut.h"

namespace bw::test {
namespace {

// Target takes no press itself; it is there to be called, so that clicks show up as a count on its
// probe. The button is 160 x 60, set (200, 100) from the canvas centre.
const char* kButton = R"([
  {"name": "Target", "components": [{"type": "UiProbe"}]},
  {"name": "Button", "components": [
    {"type": "RectTransform", "fields": {"anchoredPosition": [200, 100], "sizeDelta": [160, 60]}},
    {"type": "Image"},
    {"type": "Button", "fields": {"onClick": [{"target": "Canvas/Target", "component": "UiProbe", "operation": "Hit"}]}}]}
])";

// Follows a click through its stages. The down only marks the button as pressed, the up over the
// same button makes the call, and an up elsewhere drops it. Expectations are read after a frame
// has handled the events.
TEST_F(UiTest, PointerDownAndUpOnAButtonCallsItsOperationOnce) {
  buildObjects(canvas(kButton));
  frame();
  UiProbe* probe = component<UiProbe>("Canvas/Target");
  const Vec2 p = pointOf("Canvas/Button");
  // At scale 1 the screen centre (960, 540) plus the anchored (200, 100) gives (1160, 640), with y
  // growing upwards.
  EXPECT_FLOAT_EQ(p.x, 960 + 200);
  EXPECT_FLOAT_EQ(p.y, 540 + 100);

  pointer(PointerPhase::Down, p);
  frame();
  EXPECT_EQ(probe->hits, 0) << "a click needs the up";
  EXPECT_TRUE(component<Button>("Canvas/Button")->isPressed());
  pointer(PointerPhase::Up, p);
  frame();
  EXPECT_EQ(probe->hits, 1);
  frame(3);
  EXPECT_EQ(probe->hits, 1);

  // Let go away from the button: no click.
  pointer(PointerPhase::Down, p);
  frame();
  pointer(PointerPhase::Up, {100, 100});
  frame();
  EXPECT_EQ(probe->hits, 1);

  // A press beside the button misses it.
  tap({p.x + 81, p.y});
  // Half the button's width is 80, so 81 to the right of its centre is one pixel past the edge.
  EXPECT_EQ(probe->hits, 1);

  // Not interactable: nothing.
  component<Button>("Canvas/Button")->interactable = false;
  tap(p);
  EXPECT_EQ(probe->hits, 1);
}

// The button's state colour becomes the image's tint, and drawColor() is the image's own colour
// times that tint, channel by channel. Red (1, 0, 0, 1) under a highlight of 0.9 draws as (0.9, 0,
// 0, 1).
TEST_F(UiTest, AButtonTintsItsImageForHoverPressAndDisabled) {
  buildObjects(canvas(kButton));
  Button* button = component<Button>("Canvas/Button");
  button->colors.highlightedColor = {0.9f, 0.9f, 0.9f, 1};
  button->colors.pressedColor = {0.5f, 0.5f, 0.5f, 1};
  button->colors.disabledColor = {0.3f, 0.3f, 0.3f, 0.5f};
  Image* image = component<Image>("Canvas/Button");
  image->color = {1, 0, 0, 1};
  const Vec2 p = pointOf("Canvas/Button");
  frame();
  EXPECT_EQ(image->drawColor(), Color(1, 0, 0, 1));
  input().mouseMoveTo(p);
  frame();
  EXPECT_EQ(image->drawColor(), Color(0.9f, 0, 0, 1));
  input().pointerEvent({-1, PointerPhase::Down, p});
  frame();
  EXPECT_EQ(image->drawColor(), Color(0.5f, 0, 0, 1));
  // The up comes while the mouse is over the button, and the mouse leaves afterwards, both before
  // one frame. The order counts: the release still makes a click, as the single hit at the end
  // confirms.
  input().pointerEvent({-1, PointerPhase::Up, p});
  input().mouseMoveTo({10, 10});
  frame();
  EXPECT_EQ(image->drawColor(), Color(1, 0, 0, 1));
  button->interactable = false;
  frame();
  EXPECT_EQ(image->drawColor(), Color(0.3f, 0, 0, 0.5f));
  // The tint never changes the colour the game set.
  EXPECT_EQ(image->color, Color(1, 0, 0, 1));
  EXPECT_EQ(component<UiProbe>("Canvas/Target")->hits, 1);
}

// The scale is the geometric mean of width / 1920 and height / 1080. At 1920 x 540 that is sqrt(1
// x 0.5) = 0.7071, where a plain average would give 0.75; at 1080 x 1920 the ratios 0.5625 and
// 1.7778 cancel out to 1.
TEST_F(UiTest, CanvasScalerMatchesWidthAndHeightHalfAndHalf) {
  buildObjects(canvas(kButton));
  struct Case {
    Vec2 screen;
    float scale;
  } cases[] = {{{1920, 1080}, 1}, {{3840, 2160}, 2}, {{1280, 720}, 2.0f / 3}, {{1920, 540}, 0.70710678f},
               {{1080, 1920}, 1}};
  for (const Case& c : cases) {
    input().setScreenSize(c.screen);
    frame();
    const Vec2 p = pointOf("Canvas/Button");
    // Offsets scale, but the anchor stays at the real screen centre. For 1280 x 720, x = 640 + 200
    // x 2/3 = 773.33 and y = 360 + 66.67 = 426.67.
    EXPECT_NEAR(p.x, c.screen.x / 2 + 200 * c.scale, 1e-2) << c.screen.x << "x" << c.screen.y;
    EXPECT_NEAR(p.y, c.screen.y / 2 + 100 * c.scale, 1e-2) << c.screen.x << "x" << c.screen.y;
    const UiRect r = component<RectTransform>("Canvas/Button")->screenRect();
    EXPECT_NEAR(r.width(), 160 * c.scale, 1e-2);
  }
}

// canvas() does not serve here, because it lists the RectTransform first. A frame() before the
// expectation would defeat the test, as it would hide a layout that is only done by the first
// update.
TEST_F(UiTest, ElementsStandOnTheScreenAsSoonAsTheSceneIsBuilt) {
  // The canvas component listed before its rectangle, and no frame run yet:
  // a stick reading its transform at start finds its place on the screen.
  buildObjects(R"([{"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "CanvasScaler"}, {"type": "RectTransform"}],
    "children": [{"name": "Stick", "components": [{"type": "RectTransform", "fields": {
      "anchorMin": [0, 0], "anchorMax": [0, 0], "anchoredPosition": [250, 200]}}]}]}])");
  // Both anchors are at the canvas's bottom-left corner and the scale is 1, so the anchored (250,
  // 200) is the world position too.
  EXPECT_EQ(find("Canvas/Stick")->transform().position(), Vec3(250, 200, 0));
}

// onClick holds calls bound in scene data and listeners added by code. removeAllListeners() drops
// only the second kind, so the last tap raises the probe's hits to 2 while `added` stays at 1.
TEST_F(UiTest, RunTimeListenersGoButTheScenesCallsStay) {
  buildObjects(canvas(kButton));
  frame();
  Button* button = component<Button>("Canvas/Button");
  int added = 0;
  button->onClick.addListener([&] { ++added; });
  const Vec2 p = pointOf("Canvas/Button");
  tap(p);
  EXPECT_EQ(added, 1);
  EXPECT_EQ(component<UiProbe>("Canvas/Target")->hits, 1);
  button->onClick.removeAllListeners();
  tap(p);
  EXPECT_EQ(added, 1);
  EXPECT_EQ(component<UiProbe>("Canvas/Target")->hits, 2);
}

// The target "." means the root of the clone that the button is in, not the Press child that
// carries the button. Were it resolved once for the template, the clones would share one probe.
TEST_F(UiTest, ACloneOfAButtonTemplateCallsItsClonesTargets) {
  ASSERT_TRUE(engine_.templates().loadJson(json::parse(R"({"name": "Entry", "components": [
      {"type": "RectTransform", "fields": {"sizeDelta": [100, 40]}}, {"type": "UiProbe"}],
    "children": [{"name": "Press", "components": [
      {"type": "RectTransform", "fields": {"sizeDelta": [100, 40]}}, {"type": "Image"},
      {"type": "Button", "fields": {"onClick": [{"target": ".", "component": "UiProbe", "operation": "Hit"}]}}]}]})"),
                                           "test"));
  buildObjects(canvas("[]"));
  GameObject* canvasObj = find("Canvas");
  const GameObject* tmpl = engine_.templates().find("Entry");
  ASSERT_NE(tmpl, nullptr);
  GameObject* a = scene().instantiate(*tmpl, canvasObj);
  GameObject* b = scene().instantiate(*tmpl, canvasObj);
  // Both clones start at the canvas centre, one over the other. Moving b up by 200, more than
  // their height of 40, leaves one button under each tap.
  b->getComponent<RectTransform>()->setAnchoredPosition({0, 200});
  frame();
  auto pb = ui_.screenPointOf(*b->transform().find("Press"));
  ASSERT_TRUE(pb.has_value());
  tap(*pb);
  EXPECT_EQ(b->getComponent<UiProbe>()->hits, 1);
  EXPECT_EQ(a->getComponent<UiProbe>()->hits, 0);
  EXPECT_EQ(tmpl->getComponent<UiProbe>()->hits, 0);
  // The listener a menu adds to one clone stays on that clone.
  int aClicks = 0;
  a->transform().find("Press")->getComponent<Button>()->onClick.addListener([&] { ++aClicks; });
  tap(*ui_.screenPointOf(*a->transform().find("Press")));
  EXPECT_EQ(aClicks, 1);
  EXPECT_EQ(a->getComponent<UiProbe>()->hits, 1);
  EXPECT_EQ(b->getComponent<UiProbe>()->hits, 1);
}

// Two 600 x 600 pads in the bottom corners: Left covers x 0 to 600, Right 1320 to 1920. Their
// images have alpha 0 but still catch pointers. Left's knob is 80 x 80 at the pad's centre, (300,
// 300), and has an image but no handlers.
const char* kSticks = R"([
  {"name": "Left", "components": [
    {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                                          "anchoredPosition": [0, 0], "sizeDelta": [600, 600]}},
    {"type": "Image", "fields": {"color": [1, 1, 1, 0]}}, {"type": "StickProbe"}],
   "children": [{"name": "Knob", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [80, 80]}},
                                                {"type": "Image"}]}]},
  {"name": "Right", "components": [
    {"type": "RectTransform", "fields": {"anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0],
                                          "anchoredPosition": [0, 0], "sizeDelta": [600, 600]}},
    {"type": "Image", "fields": {"color": [1, 1, 1, 0]}}, {"type": "StickProbe"}]}
])";

// The element that takes the down keeps the pointer until the up. Moves are handled one by one,
// even when several come before the same frame.
TEST_F(UiTest, ADragOverAStickReportsPositionsAndMovements) {
  buildObjects(canvas(kSticks));
  frame();
  StickProbe* stick = component<StickProbe>("Canvas/Left");
  // A press on the knob (a child without handlers) reaches the stick.
  const Vec2 start = pointOf("Canvas/Left/Knob");
  EXPECT_FLOAT_EQ(start.x, 300);
  pointer(PointerPhase::Down, start);
  frame();
  pointer(PointerPhase::Move, start + Vec2{4, 0});  // under the drag threshold
  pointer(PointerPhase::Move, start + Vec2{30, 0});
  frame();
  pointer(PointerPhase::Move, start + Vec2{30, 20});
  // Far outside the stick: the drag stays with it.
  pointer(PointerPhase::Move, {1000, 900});
  frame();
  pointer(PointerPhase::Up, {1000, 900});
  frame();

  // The 4 px move gives no event; the next one passes the threshold and gives begin and drag
  // together. No click follows the up, because (1000, 900) is outside the 600 px pad.
  ASSERT_EQ(stick->names(), (std::vector<std::string>{"down", "begin", "drag", "drag", "drag", "up", "end"}));
  const auto& s = stick->seen;
  EXPECT_EQ(s[0].position, start);
  EXPECT_EQ(s[2].position, start + Vec2(30, 0));
  // The move under the threshold still advanced the previous position: 30 - 4 = 26, not 30.
  EXPECT_EQ(s[2].delta, Vec2(26, 0)) << "movement since the previous event";
  EXPECT_EQ(s[3].position, start + Vec2(30, 20));
  EXPECT_EQ(s[3].delta, Vec2(0, 20));
  EXPECT_EQ(s[4].delta, Vec2(1000, 900) - (start + Vec2(30, 20)));
  EXPECT_EQ(s[4].pressPosition, start);
  EXPECT_EQ(s[5].position, Vec2(1000, 900));
  EXPECT_TRUE(component<StickProbe>("Canvas/Right")->seen.empty());

  // The knob moved by the game through its transform is where the UI sees it.
  find("Canvas/Left/Knob")->transform().setPosition({250, 120, 0});
  frame();
  EXPECT_EQ(pointOf("Canvas/Left/Knob"), Vec2(250, 120));
  // The anchored position counts from the centre of the parent, (300, 300): 250 - 300 = -50 and
  // 120 - 300 = -180.
  EXPECT_EQ(component<RectTransform>("Canvas/Left/Knob")->anchoredPosition(), Vec2(-50, -180));
}

// Each touch id has its own press, drag and previous position. The two ids' events are
// interleaved, so with one shared position the left stick's second move would be measured from
// (1600, 250) instead of (350, 300).
TEST_F(UiTest, TwoTouchesDriveTwoElementsAtOnce) {
  buildObjects(canvas(kSticks));
  frame();
  StickProbe* left = component<StickProbe>("Canvas/Left");
  StickProbe* right = component<StickProbe>("Canvas/Right");
  pointer(PointerPhase::Down, {300, 300}, 0);
  pointer(PointerPhase::Down, {1600, 300}, 1);
  frame();
  pointer(PointerPhase::Move, {350, 300}, 0);
  pointer(PointerPhase::Move, {1600, 250}, 1);
  pointer(PointerPhase::Move, {400, 300}, 0);
  frame();
  pointer(PointerPhase::Up, {1600, 250}, 1);
  frame();
  // The stick keeps going after the other finger let go.
  pointer(PointerPhase::Move, {420, 310}, 0);
  frame();

  EXPECT_EQ(left->names(), (std::vector<std::string>{"down", "begin", "drag", "drag", "drag"}));
  // This up is still over Right, so a click comes between up and end even after a drag. Left has
  // neither up nor end, since its finger is still down.
  EXPECT_EQ(right->names(), (std::vector<std::string>{"down", "begin", "drag", "up", "click", "end"}));
  for (const auto& s : left->seen) EXPECT_EQ(s.pointer, 0);
  for (const auto& s : right->seen) EXPECT_EQ(s.pointer, 1);
  EXPECT_EQ(left->seen[3].delta, Vec2(50, 0));
  EXPECT_EQ(left->seen[4].delta, Vec2(20, 10));
  EXPECT_EQ(right->seen[2].delta, Vec2(0, -50));
}

// The number in "argument" is handed to the bound operation, so one TakeInt tells press from
// release.
TEST_F(UiTest, EventTriggerCallsFromDataWithTheirArguments) {
  buildObjects(canvas(R"([
    {"name": "Keypad", "components": [{"type": "UiProbe"}]},
    {"name": "Key3", "components": [
      {"type": "RectTransform", "fields": {"sizeDelta": [100, 100]}}, {"type": "Image"},
      {"type": "EventTrigger", "fields": {
        "onPointerDown": [{"target": "Canvas/Keypad", "component": "UiProbe", "operation": "TakeInt", "argument": 3}],
        "onPointerUp": [{"target": "Canvas/Keypad", "component": "UiProbe", "operation": "TakeInt", "argument": -3}]}}]}
  ])"));
  frame();
  UiProbe* keypad = component<UiProbe>("Canvas/Keypad");
  const Vec2 p = pointOf("Canvas/Key3");
  pointer(PointerPhase::Down, p, 4);
  frame();
  EXPECT_EQ(keypad->ints, (std::vector<int>{3}));
  pointer(PointerPhase::Move, p + Vec2{40, 0}, 4);
  pointer(PointerPhase::Up, p + Vec2{40, 0}, 4);
  frame();
  EXPECT_EQ(keypad->ints, (std::vector<int>{3, -3}));

  // A trigger with only an up call still takes the press that the up needs.
  EventTrigger* trigger = component<EventTrigger>("Canvas/Key3");
  trigger->pointerDown.persistentCalls().clear();
  tap(p);
  EXPECT_EQ(keypad->ints, (std::vector<int>{3, -3, -3}));
}

// A Shortcut drives the control on its own object: a Button is pressed and then clicked at the
// release, an EventTrigger gets its down and up calls. Each control reports its own numbers, so
// `ints` records what ran and in which order.
TEST_F(UiTest, AShortcutPressesAnActiveButtonAndNotAnInactiveOne) {
  buildObjects(canvas(R"([
    {"name": "Target", "components": [{"type": "UiProbe"}]},
    {"name": "Jump", "components": [
      {"type": "RectTransform"}, {"type": "Image"}, {"type": "Shortcut", "fields": {"binding": "Space"}},
      {"type": "Button", "fields": {"onClick": [{"target": "Canvas/Target", "component": "UiProbe", "operation": "TakeInt", "argument": 1}]}}]},
    {"name": "Plus", "components": [
      {"type": "RectTransform"}, {"type": "Image"}, {"type": "Shortcut", "fields": {"binding": "WheelUp"}},
      {"type": "Button", "fields": {"onClick": [{"target": "Canvas/Target", "component": "UiProbe", "operation": "TakeInt", "argument": 2}]}}]},
    {"name": "Fire", "components": [
      {"type": "RectTransform"}, {"type": "Image"}, {"type": "Shortcut", "fields": {"binding": "Mouse0"}},
      {"type": "EventTrigger", "fields": {
        "onPointerDown": [{"target": "Canvas/Target", "component": "UiProbe", "operation": "TakeInt", "argument": 30}],
        "onPointerUp": [{"target": "Canvas/Target", "component": "UiProbe", "operation": "TakeInt", "argument": 31}]}}]}
  ])"));
  input().setCursorLocked(true);
  frame();
  UiProbe* target = component<UiProbe>("Canvas/Target");
  Button* jump = component<Button>("Canvas/Jump");

  input().keyEvent(Key::Space, true);
  frame();
  EXPECT_TRUE(jump->isPressed());
  EXPECT_TRUE(target->ints.empty());
  frame();
  input().keyEvent(Key::Space, false);
  frame();
  EXPECT_FALSE(jump->isPressed());
  EXPECT_EQ(target->ints, (std::vector<int>{1}));

  // A wheel notch is a whole click in one frame.
  input().wheelEvent(1);
  frame();
  EXPECT_EQ(target->ints, (std::vector<int>{1, 2}));
  input().wheelEvent(-1);
  frame();
  EXPECT_EQ(target->ints, (std::vector<int>{1, 2}));

  // The left button works the fire control; the locked mouse presses no element itself.
  input().mouseButtonEvent(0, true);
  // The mouse's press is fed both as a button event and as a pointer event. If the pointer one
  // counted while the cursor is locked, the controls stacked at the canvas centre would add
  // numbers beyond 30 and 31.
  input().pointerEvent({-1, PointerPhase::Down, pointOf("Canvas/Jump")});
  frame();
  input().mouseButtonEvent(0, false);
  input().pointerEvent({-1, PointerPhase::Up, pointOf("Canvas/Jump")});
  frame();
  EXPECT_EQ(target->ints, (std::vector<int>{1, 2, 30, 31}));

  // Inactive: the shortcut does nothing.
  find("Canvas/Jump")->setActive(false);
  input().keyEvent(Key::Space, true);
  frame();
  input().keyEvent(Key::Space, false);
  frame();
  EXPECT_EQ(target->ints, (std::vector<int>{1, 2, 30, 31}));
  // Switching the object off must not unbind the key for good: once it is active again, Space adds
  // another 1.
  find("Canvas/Jump")->setActive(true);
  input().keyEvent(Key::Space, true);
  frame();
  input().keyEvent(Key::Space, false);
  frame();
  EXPECT_EQ(target->ints, (std::vector<int>{1, 2, 30, 31, 1}));
}

// The scene still builds with an unknown binding and with a graphic that has no rectangle. Several
// frames run before the log is counted, since a message repeated in each frame would only show
// then.
TEST_F(UiTest, MistakesInUiDataAreLoggedOnceAndHarmNothing) {
  buildObjects(canvas(R"([{"name": "B", "components": [{"type": "RectTransform"}, {"type": "Image"},
      {"type": "Shortcut", "fields": {"binding": "Mouse7"}}, {"type": "Button"}]},
    {"name": "NoRect", "components": [{"type": "Image"}]}])"));
  frame(3);
  input().mouseButtonEvent(1, true);
  frame();
  EXPECT_EQ(log_.count("Mouse7"), 1);
  EXPECT_FALSE(component<Button>("Canvas/B")->isPressed());
  EXPECT_EQ(log_.count("Canvas/NoRect has a graphic but no RectTransform"), 1);
  UiDrawList list;
  ui_.collectUi(scene(), list);
  EXPECT_EQ(list.commands.size(), 1u);
  EXPECT_EQ(list.indices.size(), 6u);
}

}  // namespace
}  // namespace bw::test

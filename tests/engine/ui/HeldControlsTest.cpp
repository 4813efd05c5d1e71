// A control that goes away while it is held (its panel hidden, its handler
// disabled) lets go through its normal up, once, at the next dispatch; the
// real release that comes later releases nothing more.
#include "UiFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/Shortcut.h"

namespace bw::test {
namespace {

// A stick on a panel that the game hides (the play panel while paused).
const char* kStickOnPanel = R"([
  {"name": "Panel", "components": [{"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1]}}],
   "children": [
    {"name": "Stick", "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                                            "anchoredPosition": [0, 0], "sizeDelta": [600, 600]}},
      {"type": "Image", "fields": {"color": [1, 1, 1, 0]}}, {"type": "StickProbe"}]}]}
])";

// A keypad key with its shortcut and a button with its own, on one panel.
const char* kKeysOnPanel = R"([
  {"name": "Target", "components": [{"type": "UiProbe"}]},
  {"name": "Keypad", "components": [{"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1]}}],
   "children": [
    {"name": "Key3", "components": [
      {"type": "RectTransform", "fields": {"anchoredPosition": [-300, 0], "sizeDelta": [100, 100]}}, {"type": "Image"},
      {"type": "Shortcut", "fields": {"binding": "3"}},
      {"type": "EventTrigger", "fields": {
        "onPointerDown": [{"target": "Canvas/Target", "component": "UiProbe", "operation": "TakeInt", "argument": 3}],
        "onPointerUp": [{"target": "Canvas/Target", "component": "UiProbe", "operation": "TakeInt", "argument": -3}]}}]},
    {"name": "Jump", "components": [
      {"type": "RectTransform", "fields": {"anchoredPosition": [300, 0], "sizeDelta": [100, 100]}}, {"type": "Image"},
      {"type": "Shortcut", "fields": {"binding": "Space"}},
      {"type": "Button", "fields": {"onClick": [{"target": "Canvas/Target", "component": "UiProbe", "operation": "TakeInt", "argument": 100}]}}]}]}
])";

using Names = std::vector<std::string>;

TEST_F(UiTest, AHiddenStickGetsItsUpOnceAndTheRealReleaseDoesNothing) {
  buildObjects(canvas(kStickOnPanel));
  frame();
  StickProbe* stick = component<StickProbe>("Canvas/Panel/Stick");
  pointer(PointerPhase::Down, {300, 300});
  frame();
  pointer(PointerPhase::Move, {350, 300});
  frame();
  ASSERT_EQ(stick->names(), (Names{"down", "begin", "drag"}));

  find("Canvas/Panel")->setActive(false);  // paused with the finger down
  frame();
  EXPECT_EQ(stick->names(), (Names{"down", "begin", "drag", "up", "end"})) << "no click: nothing was let go on it";
  EXPECT_EQ(stick->seen[3].position, Vec2(350, 300)) << "the up comes where the finger was last";
  EXPECT_EQ(stick->seen[3].pressPosition, Vec2(300, 300));

  // The finger moves on and lifts while the stick is hidden, then the stick shows again.
  pointer(PointerPhase::Move, {420, 300});
  frame();
  pointer(PointerPhase::Up, {420, 300});
  frame();
  find("Canvas/Panel")->setActive(true);
  frame(2);
  EXPECT_EQ(stick->seen.size(), 5u) << "released once, and only once";

  // Shown again while the finger is still down: the old touch drives nothing.
  pointer(PointerPhase::Down, {300, 300}, 1);
  frame();
  find("Canvas/Panel")->setActive(false);
  frame();
  find("Canvas/Panel")->setActive(true);
  frame();
  pointer(PointerPhase::Move, {360, 300}, 1);
  pointer(PointerPhase::Up, {360, 300}, 1);
  frame();
  EXPECT_EQ(stick->names(), (Names{"down", "begin", "drag", "up", "end", "down", "up"}));

  // A new press is a new hold, with its click.
  tap({300, 300});
  EXPECT_EQ(stick->names(), (Names{"down", "begin", "drag", "up", "end", "down", "up", "down", "up", "click"}));
}

TEST_F(UiTest, ADisabledHandlerGetsItsUpOnceAndNoClick) {
  buildObjects(canvas(kStickOnPanel));
  frame();
  StickProbe* stick = component<StickProbe>("Canvas/Panel/Stick");
  pointer(PointerPhase::Down, {300, 300});
  frame();
  stick->setEnabled(false);
  frame();
  EXPECT_EQ(stick->names(), (Names{"down", "up"}));
  stick->setEnabled(true);
  frame();
  pointer(PointerPhase::Up, {300, 300});
  frame();
  EXPECT_EQ(stick->names(), (Names{"down", "up"})) << "no second up and no click at the real release";
}

TEST_F(UiTest, AButtonDisabledWhileItsShortcutIsHeldIsNotClickedByTheRelease) {
  buildObjects(canvas(kKeysOnPanel));
  input().setCursorLocked(true);
  frame();
  UiProbe* target = component<UiProbe>("Canvas/Target");
  Button* jump = component<Button>("Canvas/Keypad/Jump");
  input().keyEvent(Key::Space, true);
  frame();
  EXPECT_TRUE(jump->isPressed());
  jump->setEnabled(false);
  frame();
  jump->setEnabled(true);
  frame();
  EXPECT_FALSE(jump->isPressed());
  input().keyEvent(Key::Space, false);
  frame();
  EXPECT_TRUE(target->ints.empty()) << "the hold was let go before the key came up";
  // The next press clicks as usual.
  input().keyEvent(Key::Space, true);
  frame();
  input().keyEvent(Key::Space, false);
  frame();
  EXPECT_EQ(target->ints, (std::vector<int>{100}));
}

TEST_F(UiTest, AHeldShortcutLetsGoWhenItsKeyIsHiddenAndTheKeysReleaseDoesNothing) {
  buildObjects(canvas(kKeysOnPanel));
  input().setCursorLocked(true);
  frame();
  UiProbe* target = component<UiProbe>("Canvas/Target");
  Shortcut* key3 = component<Shortcut>("Canvas/Keypad/Key3");
  Button* jump = component<Button>("Canvas/Keypad/Jump");

  input().keyEvent(Key::Alpha3, true);
  input().keyEvent(Key::Space, true);
  frame();
  EXPECT_EQ(target->ints, (std::vector<int>{3}));
  EXPECT_TRUE(key3->isHeld());
  EXPECT_TRUE(jump->isPressed());

  find("Canvas/Keypad")->setActive(false);  // the keypad hides with the pause
  frame();
  EXPECT_EQ(target->ints, (std::vector<int>{3, -3})) << "the key's up, and no click of the button";
  EXPECT_FALSE(key3->isHeld());
  EXPECT_FALSE(jump->isPressed());

  input().keyEvent(Key::Alpha3, false);  // let go during the pause
  input().keyEvent(Key::Space, false);
  frame();
  find("Canvas/Keypad")->setActive(true);
  frame(3);
  EXPECT_EQ(target->ints, (std::vector<int>{3, -3}));
  EXPECT_FALSE(key3->isHeld());

  // Pressing again starts a new hold, released by the key as usual.
  input().keyEvent(Key::Alpha3, true);
  input().keyEvent(Key::Space, true);
  frame();
  input().keyEvent(Key::Alpha3, false);
  input().keyEvent(Key::Space, false);
  frame();
  EXPECT_EQ(target->ints, (std::vector<int>{3, -3, 3, -3, 100}));

  // Hidden and shown again between two dispatches with the key still down:
  // the hold goes on and the key's release ends it once.
  input().keyEvent(Key::Alpha3, true);
  frame();
  find("Canvas/Keypad")->setActive(false);
  find("Canvas/Keypad")->setActive(true);
  frame();
  EXPECT_TRUE(key3->isHeld());
  input().keyEvent(Key::Alpha3, false);
  frame();
  EXPECT_EQ(target->ints, (std::vector<int>{3, -3, 3, -3, 100, 3, -3}));
}

TEST_F(UiTest, AHeldShortcutOnAnObjectThatIsDestroyedLetsGoOfItsTarget) {
  // The shortcut sits on a child; its target, the key, stays.
  buildObjects(canvas(R"([
    {"name": "Target", "components": [{"type": "UiProbe"}]},
    {"name": "Key", "components": [
      {"type": "RectTransform", "fields": {"sizeDelta": [100, 100]}}, {"type": "Image"},
      {"type": "EventTrigger", "fields": {
        "onPointerDown": [{"target": "Canvas/Target", "component": "UiProbe", "operation": "TakeInt", "argument": 1}],
        "onPointerUp": [{"target": "Canvas/Target", "component": "UiProbe", "operation": "TakeInt", "argument": -1}]}}],
     "children": [{"name": "Hint", "components": [{"type": "RectTransform"}, {"type": "Shortcut", "fields": {"binding": "E"}}]}]}
  ])"));
  input().setCursorLocked(true);
  frame();
  UiProbe* target = component<UiProbe>("Canvas/Target");
  input().keyEvent(Key::E, true);
  frame();
  scene().destroy(find("Canvas/Key/Hint"));
  frame(2);
  EXPECT_EQ(target->ints, (std::vector<int>{1, -1}));
  input().keyEvent(Key::E, false);
  frame();
  EXPECT_EQ(target->ints, (std::vector<int>{1, -1}));
}

}  // namespace
}  // namespace bw::test

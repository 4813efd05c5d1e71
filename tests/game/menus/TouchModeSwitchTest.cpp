/*
 * Checks how the switch treats its three lists of objects on a desktop and on a touch device. Both
 * tests build the same small HUD with a different control value, run a frame and look at the
 * objects: touch-only and desktop-only ones are switched on or off, while the jump button stays
 * active and has just its drawing turned off on a desktop. The desktop test then presses Space to
 * show that the undrawn button still answers its shortcut.
 */
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiSystem.h"
#include "input/PlatformManager.h"
#include "menus/TouchModeSwitch.h"

#include "MenusFixture.h"

namespace bw::test {

namespace {
// A services object with the switch, and a jump button pressed by Space.
std::string hud(int control) {
  // The control number is written into the PlatformManager's field, so the mode is set as the
  // scene is built.
  return R"([
    {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform"}], "children": [
      {"name": "Stick", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
      {"name": "Hints", "components": [{"type": "RectTransform"}]},
      {"name": "Jump", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [100, 100]}},
        {"type": "Image", "fields": {"color": [0.2, 0.2, 0.2, 0.8]}}, {"type": "Button"},
        {"type": "Shortcut", "fields": {"binding": "Space"}}]}]},
    {"name": "Services", "components": [
      {"type": "PlatformManager", "fields": {"control": )" + std::to_string(control) + R"(}},
      {"type": "TouchModeSwitch", "fields": {"touch_only": ["Canvas/Stick"], "desktop_only": ["Canvas/Hints"],
                                             "touch_drawn": ["Canvas/Jump"]}}]}])";
}
}  // namespace

class TouchModeSwitchTest : public MenusTest {
 protected:
  TouchModeSwitchTest() { engine_.addSystem(&ui_); }
  UiSystem ui_;
};

TEST_F(TouchModeSwitchTest, DesktopKeepsTouchButtonsPressableButDoesNotDrawThem) {
  build(hud(static_cast<int>(PlatformManager::Control::Pc)));
  int clicks = 0;
  at("Canvas/Jump").getComponent<Button>()->onClick.addListener([&] { ++clicks; });
  frames(1);
  EXPECT_FALSE(active("Canvas/Stick"));
  EXPECT_TRUE(active("Canvas/Hints"));
  // The button has to stay active for its shortcut to be tried below; being drawn is a separate
  // flag.
  EXPECT_TRUE(at("Canvas/Jump").activeInHierarchy());
  const Image* jump = at("Canvas/Jump").getComponent<Image>();
  EXPECT_FALSE(jump->drawn);
  EXPECT_FLOAT_EQ(jump->color.a, 0.8f) << "hidden by not drawing it, not by a colour a tint can undo";
  engine_.input().keyEvent(Key::Space, true);
  frames(1);
  engine_.input().keyEvent(Key::Space, false);
  frames(1);
  // Held for one frame and released for the next, the key counts as a single click.
  EXPECT_EQ(clicks, 1) << "the key still presses the undrawn button";
}

TEST_F(TouchModeSwitchTest, TouchModeDrawsThemAsAuthored) {
  build(hud(static_cast<int>(PlatformManager::Control::Mobile)));
  frames(1);
  EXPECT_TRUE(active("Canvas/Stick"));
  EXPECT_FALSE(active("Canvas/Hints"));
  EXPECT_FLOAT_EQ(at("Canvas/Jump").getComponent<Image>()->color.a, 0.8f);
  EXPECT_TRUE(at("Canvas/Jump").getComponent<Image>()->drawn);
}

}  // namespace bw::test

#include "hud/GUIManager.h"
#include "game/GameTestFixture.h"
#include "input/CarControl.h"
#include "input/Joystick.h"
#include "input/PlatformManager.h"
#include "input/TouchPad.h"

namespace bw::test {

class PlatformManagerTest : public GameTest {
 protected:
  void buildWith(int control, bool inverseY = false) {
    build(R"({"objects": [
      {"name": "Services", "components": [{"type": "GUIManager"},
        {"type": "PlatformManager", "fields": {"control": )" +
          std::to_string(control) + R"(, "inverseY": )" + (inverseY ? "true" : "false") + R"(,
          "joystick": "Stick", "touchpad": "Pad", "car_control": "Car"}}]},
      {"name": "Stick", "components": [{"type": "Joystick", "fields": {"radius": 100}}]},
      {"name": "Pad", "components": [{"type": "TouchPad"}]},
      {"name": "Car", "components": [{"type": "CarControl"}]}]})");
    frames(1);
  }
  PlatformManager& pm() { return comp<PlatformManager>("Services"); }
  GUIManager& gui() { return comp<GUIManager>("Services"); }
  void touchDevices() {
    Joystick& stick = comp<Joystick>("Stick");
    stick.pointerDown({0, 0});
    stick.drag({0, 50});  // up on the screen: forward
    comp<TouchPad>("Pad").drag({4, 6});
    comp<CarControl>("Car").DownBack();
  }
};

TEST_F(PlatformManagerTest, DesktopReadsTheNamedAxesAndNeverTheTouchDevices) {
  buildWith(0);
  touchDevices();
  input().keyEvent(Key::D, true);
  input().mouseMotion({20, 30});
  frames(1);
  const Vec2 move = pm().Move(false);
  EXPECT_GT(move.x, 0.0f);
  EXPECT_LT(move.x, 1.0f);  // smoothed toward the raw reading
  EXPECT_FLOAT_EQ(move.y, 0.0f);
  EXPECT_FLOAT_EQ(pm().Move(true).x, 1.0f);
  const Vec2 look = pm().Rotation();
  EXPECT_FLOAT_EQ(look.x, 2.0f);
  EXPECT_FLOAT_EQ(look.y, -3.0f);  // moving the mouse up looks with a negative y
  gui().controller_type = GUIManager::Controller_Type::Car;
  EXPECT_FLOAT_EQ(pm().Move(true).x, 1.0f);  // the same axes drive the car
}

TEST_F(PlatformManagerTest, InverseYFlipsTheVerticalLook) {
  buildWith(0, true);
  input().mouseMotion({0, 30});
  frames(1);
  EXPECT_FLOAT_EQ(pm().Rotation().y, 3.0f);
}

TEST_F(PlatformManagerTest, TouchReadsStickPadAndCarPanelNeverTheDesktopAxes) {
  buildWith(1);
  input().keyEvent(Key::D, true);
  input().mouseMotion({20, 30});
  frames(5);
  touchDevices();
  EXPECT_EQ(pm().Move(false), Vec2(0, 1));
  EXPECT_EQ(pm().Move(true), Vec2(0, 1));
  // The pad's pixels in the mouse's axis units (0.1 a pixel on this 1280-wide screen).
  EXPECT_NEAR(pm().Rotation().x, 0.4f, 1e-6f);
  EXPECT_NEAR(pm().Rotation().y, -0.6f, 1e-6f);
  // Driving: the car panel even while the stick is pushed.
  gui().controller_type = GUIManager::Controller_Type::Car;
  EXPECT_EQ(pm().Move(false), Vec2(0, -1));
}

TEST_F(PlatformManagerTest, UnknownModeGivesNoInput) {
  // A data file cannot give one (the reader refuses it, the default stays)...
  buildWith(7);
  EXPECT_EQ(pm().control, PlatformManager::Control::Pc);
  EXPECT_TRUE(log_.contains("7 is not one of the values"));
  // ...but code can, and then no device is read.
  pm().control = static_cast<PlatformManager::Control>(7);
  touchDevices();
  input().keyEvent(Key::D, true);
  frames(2);
  EXPECT_EQ(pm().Move(true), Vec2());
  EXPECT_EQ(pm().Rotation(), Vec2());
}

}  // namespace bw::test

namespace bw::test {

// A swipe across the whole pad turns as far as 1280 pixels of mouse,
// whatever the touch screen's width.
TEST_F(PlatformManagerTest, ASwipeAcrossTheScreenReadsLikeA1280PixelMouseMove) {
  for (float width : {1280.0f, 2560.0f, 800.0f}) {
    input().setScreenSize({width, width * 9 / 16});
    buildWith(1);
    comp<TouchPad>("Pad").drag({width, 0});
    EXPECT_NEAR(pm().Rotation().x, 128.0f, 1e-3f) << width;
    frames(1);
    EXPECT_EQ(pm().Rotation(), Vec2()) << "counted in its own frame only";
  }
}

}  // namespace bw::test

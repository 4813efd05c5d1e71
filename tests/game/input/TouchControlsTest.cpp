#include "game/GameTestFixture.h"
#include "input/CarControl.h"
#include "input/Joystick.h"
#include "input/TouchPad.h"

namespace bw::test {

class JoystickTest : public GameTest {
 protected:
  Joystick& make(bool floating) {
    build(std::string(R"({"objects": [{"name": "Stick", "position": [200, 150, 0], "components": [
      {"type": "Joystick", "fields": {"radius": 100, "JoyModel": "Stick/Knob", "auto": )") +
          (floating ? "true" : "false") + R"(}}],
      "children": [{"name": "Knob", "active": )" + (floating ? "false" : "true") + R"(}]}]})");
    frames(1);
    return comp<Joystick>("Stick");
  }
  Vec3 knob() { return find("Stick/Knob").transform().position(); }
};

TEST_F(JoystickTest, DragIsClampedToTheRadiusAndGivesAUnitDirection) {
  Joystick& stick = make(false);
  stick.pointerDown({210, 150});
  EXPECT_EQ(stick.joydelta, Vec3());  // a touch without a drag moves nothing
  stick.drag({500, 150});             // 300 px right of the centre
  EXPECT_EQ(stick.currpos, Vec2(300, 150));
  EXPECT_TRUE(near(knob(), {300, 150, 0}));
  EXPECT_TRUE(near(stick.joydelta, {1, 0, 0}));
  stick.drag({203, 154});  // a short drag still walks at full length
  EXPECT_TRUE(near(stick.joydelta, {0.6f, 0, 0.8f}));
  stick.drag({200, 150});  // on the centre: no direction
  EXPECT_EQ(stick.joydelta, Vec3());
}

TEST_F(JoystickTest, FixedStickShowsTheKnobUnderTheFingerUntilTheFirstDragAndReturnsItToTheCentre) {
  Joystick& stick = make(false);
  stick.pointerDown({450, 150});  // beyond the radius
  EXPECT_TRUE(near(knob(), {450, 150, 0}));
  EXPECT_EQ(stick.currpos, Vec2());
  stick.drag({450, 150});
  EXPECT_TRUE(near(knob(), {300, 150, 0}));
  stick.pointerUp();
  EXPECT_EQ(stick.joydelta, Vec3());
  EXPECT_EQ(stick.currpos, Vec2());
  EXPECT_TRUE(near(knob(), {300, 150, 0}));  // returns at the next frame
  frames(1);
  EXPECT_TRUE(near(knob(), {200, 150, 0}));
  EXPECT_TRUE(find("Stick/Knob").activeSelf());
}

TEST_F(JoystickTest, FloatingStickCentresOnTheFirstTouchAndHidesTheKnobAfterRelease) {
  Joystick& stick = make(true);
  EXPECT_FALSE(find("Stick/Knob").activeSelf());
  stick.pointerDown({600, 400});
  EXPECT_TRUE(find("Stick/Knob").activeSelf());
  stick.drag({600, 300});  // down on the screen
  EXPECT_TRUE(near(stick.joydelta, {0, 0, -1}));
  EXPECT_TRUE(near(knob(), {600, 300, 0}));
  stick.pointerUp();
  frames(1);
  EXPECT_FALSE(find("Stick/Knob").activeSelf());
}

class TouchPadTest : public GameTest {};

TEST_F(TouchPadTest, CountsEachMovementOnceAndAddsUpTheEventsOfAFrame) {
  build(R"({"objects": [{"name": "Pad", "components": [{"type": "TouchPad"}]}]})");
  frames(1);
  TouchPad& pad = comp<TouchPad>("Pad");
  EXPECT_EQ(pad.movement(), Vec2());
  pad.pointerDown({3, -2});
  pad.drag({5, 1});
  pad.drag({7, 4});  // several events in one frame: all of them count
  EXPECT_EQ(pad.movement(), Vec2(15, 3));
  frames(1);  // the frame those events belong to
  // Still held, no movement: the later frames turn nothing, the first of them included.
  EXPECT_EQ(pad.movement(), Vec2());
  frames(1);
  EXPECT_EQ(pad.movement(), Vec2());
  EXPECT_EQ(Vec2(pad.x, pad.y), Vec2(0, 0));
  pad.drag({1, 1});  // moving again turns again, by that movement only
  EXPECT_EQ(pad.movement(), Vec2(1, 1));
  pad.pointerUp();
  EXPECT_EQ(pad.movement(), Vec2());
  EXPECT_EQ(Vec2(pad.x, pad.y), Vec2(0, 0));
}

class CarControlTest : public GameTest {
 protected:
  CarControl& make() {
    build(R"({"objects": [{"name": "Car", "components": [{"type": "CarControl"}]}]})");
    frames(1);
    return comp<CarControl>("Car");
  }
  // Frames of 10 ms until x reaches `target`; returns the seconds it took.
  float secondsUntil(CarControl& car, float target) {
    for (int i = 1; i <= 100; ++i) {
      frames(1, 0.01f);
      if (std::fabs(car.x - target) < 1e-5f) return i * 0.01f;
    }
    return -1;
  }
};

TEST_F(CarControlTest, SteeringRampsAtTurnSpeedAndReturnsFaster) {
  CarControl& car = make();
  car.DownRight();
  EXPECT_NEAR(secondsUntil(car, 1), 0.15f, 0.006f);  // 1 / 7 s at 10 ms frames
  car.UpRight();
  frames(1, 0.05f);
  EXPECT_NEAR(car.x, 1 - 0.45f, 1e-5f);  // 9 units per second back to centre
  EXPECT_NEAR(secondsUntil(car, 0), 0.07f, 0.006f);
  car.DownLeft();
  frames(1, 0.1f);
  EXPECT_NEAR(car.x, -0.7f, 1e-5f);
  car.DownRight();  // both held: the two ramps cancel
  frames(3, 0.01f);
  EXPECT_NEAR(car.x, -0.7f, 1e-5f);
}

TEST_F(CarControlTest, PedalsSetThrottleAtOnceAndEitherReleaseStopsIt) {
  CarControl& car = make();
  car.DownForward();
  EXPECT_EQ(car.y, 1);
  car.DownBack();
  EXPECT_EQ(car.y, -1);
  car.UpForward();  // releasing the other pedal still stops
  EXPECT_EQ(car.y, 0);
  frames(1);
  EXPECT_EQ(car.y, 0);
}

}  // namespace bw::test

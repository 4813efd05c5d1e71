// A gamepad standing for the desktop's keys and mouse: what each button
// holds, the shoulders' taps and numbered rows, the sticks' dead zone and
// look rate, the triggers, and letting go when the pad goes.
#include <gtest/gtest.h>

#include "engine/input/Input.h"

namespace bw::test {
namespace {

constexpr float kDt = 1.0f / 60;

// Each test starts from a connected pad with one frame already run, so the connection itself is
// settled before any button or axis is reported. The helpers keep the two halves of input apart:
// hold() and release() only report an event, and the state is read after frame() has run.
class GamepadInput : public ::testing::Test {
 protected:
  GamepadInput() {
    in.padConnectedEvent(true);
    in.beginFrame(kDt);
  }
  void hold(PadButton b) { in.padButtonEvent(b, true); }
  void release(PadButton b) { in.padButtonEvent(b, false); }
  void frame(float dt = kDt) { in.beginFrame(dt); }
  // The numbered keys held now, as digits.
  std::string digitsHeld() const {
    // Relies on Alpha0 to Alpha9 being consecutive in Key. Digits come out in ascending order
    // whatever order they were pressed in, and the string is empty when none is held, so one
    // comparison catches both a missing and an extra key.
    std::string out;
    for (int d = 0; d <= 9; ++d)
      if (in.getKey(static_cast<Key>(static_cast<int>(Key::Alpha0) + d))) out += char('0' + d);
    return out;
  }
  Input in;
};

TEST_F(GamepadInput, FaceButtonsHoldTheirKeysAndEitherDeviceKeepsAKeyHeld) {
  const struct {
    PadButton button;
    Key key;
  } cases[] = {{PadButton::A, Key::Space}, {PadButton::B, Key::F},     {PadButton::X, Key::E},
               {PadButton::Y, Key::R},     {PadButton::Back, Key::Z}, {PadButton::Start, Key::Escape},
               {PadButton::LeftStick, Key::G}};
  for (const auto& c : cases) {
    hold(c.button);
    frame();
    EXPECT_TRUE(in.getKeyDown(c.key)) << keyName(c.key);
    // A second frame with no new event: the key must stay held while its down edge, which lasts
    // one frame, has gone.
    frame();
    EXPECT_TRUE(in.getKey(c.key)) << keyName(c.key);
    EXPECT_FALSE(in.getKeyDown(c.key)) << keyName(c.key);
    release(c.button);
    frame();
    EXPECT_TRUE(in.getKeyUp(c.key)) << keyName(c.key);
  }

  // Space on the keyboard and A on the pad: held until both let go.
  in.keyEvent(Key::Space, true);
  // Two devices hold one key here. Letting go of A alone must give neither a lost hold nor an up
  // edge; the edge comes only once the keyboard's Space goes too.
  hold(PadButton::A);
  frame();
  release(PadButton::A);
  frame();
  EXPECT_TRUE(in.getKey(Key::Space));
  EXPECT_FALSE(in.getKeyUp(Key::Space));
  in.keyEvent(Key::Space, false);
  frame();
  EXPECT_TRUE(in.getKeyUp(Key::Space));
}

TEST_F(GamepadInput, AShoulderTappedAloneSwitchesTheWeaponOrOpensTheToolMenuForOneFrame) {
  // A shoulder can be a tap or the modifier for a numbered row, and the press alone cannot tell
  // which. The key is therefore due on release: Y goes down in that frame and up in the next.
  hold(PadButton::LeftShoulder);
  frame();
  EXPECT_FALSE(in.getKey(Key::Y)) << "nothing while it is held";
  release(PadButton::LeftShoulder);
  frame();
  EXPECT_TRUE(in.getKeyDown(Key::Y));
  frame();
  EXPECT_TRUE(in.getKeyUp(Key::Y));
  // Both events arrive before any frame sees the shoulder held, so a tap has to be noticed from
  // the events and not from the state at frame start.
  hold(PadButton::RightShoulder);
  release(PadButton::RightShoulder);  // within one frame
  frame();
  EXPECT_TRUE(in.getKeyDown(Key::Q));
}

TEST_F(GamepadInput, HeldShouldersTurnTheDpadIntoNumberedKeys) {
  // The left shoulder gives 1 to 4 clockwise from up, the right one starts at 5, and both together
  // reach 9 and 0. Both with left, and no shoulder at all, give no digit.
  const struct {
    bool left, right;
    PadButton direction;
    const char* digits;
  } cases[] = {
      {true, false, PadButton::DpadUp, "1"},   {true, false, PadButton::DpadRight, "2"},
      {true, false, PadButton::DpadDown, "3"}, {true, false, PadButton::DpadLeft, "4"},
      {false, true, PadButton::DpadUp, "5"},   {false, true, PadButton::DpadLeft, "8"},
      {true, true, PadButton::DpadUp, "9"},    {true, true, PadButton::DpadDown, "0"},
      {true, true, PadButton::DpadLeft, ""},   {false, false, PadButton::DpadUp, ""},
  };
  for (const auto& c : cases) {
    if (c.left) hold(PadButton::LeftShoulder);
    if (c.right) hold(PadButton::RightShoulder);
    hold(c.direction);
    frame();
    EXPECT_EQ(digitsHeld(), c.digits) << c.left << c.right << static_cast<int>(c.direction);
    // The direction and the shoulders go in the same frame, direction first. The digit must
    // vanish, and the shoulders' release must not count as a tap.
    release(c.direction);
    if (c.left) release(PadButton::LeftShoulder);
    if (c.right) release(PadButton::RightShoulder);
    frame();
    EXPECT_EQ(digitsHeld(), "");
    EXPECT_FALSE(in.getKeyDown(Key::Y) || in.getKeyDown(Key::Q)) << "a shoulder used for a number is no tap";
    frame();
  }
}

TEST_F(GamepadInput, TheLeftStickWalksPastItsDeadZoneAndTheRightStickLooksAtARate) {
  // Past the dead zone the rest of the travel is stretched back to the full range: (|y| - zone) /
  // (1 - zone), with the sign kept. For 0.6 and a zone of 0.2 that is 0.4 / 0.8 = 0.5; for a zone
  // of 0.5 it is 0.1 / 0.5 = 0.2.
  const struct {
    float y, deadZone, vertical;
  } cases[] = {{0.15f, 0.2f, 0.0f}, {0.6f, 0.2f, 0.5f}, {1.0f, 0.2f, 1.0f}, {-1.0f, 0.2f, -1.0f},
               {0.15f, 0.0f, 0.15f}, {0.6f, 0.5f, 0.2f}};
  for (const auto& c : cases) {
    in.setPadDeadZone(c.deadZone);
    in.padAxisEvent(PadAxis::LeftY, c.y);
    frame();
    EXPECT_NEAR(in.getAxisRaw("Vertical"), c.vertical, 1e-5) << c.y << " dead zone " << c.deadZone;
  }
  in.padAxisEvent(PadAxis::LeftY, 1);
  in.keyEvent(Key::W, true);
  frame();
  EXPECT_EQ(in.getAxisRaw("Vertical"), 1) << "stick and key together stay within 1";

  in.setPadDeadZone(0.2f);
  in.padAxisEvent(PadAxis::RightX, 1);
  // A stick gives a rate, not a distance, so the look depends on the frame's length: half a second
  // is half of the per-second pixels.
  frame(0.5f);
  EXPECT_NEAR(in.getAxis("Mouse X"), Input::kPadLookPixelsPerSecond * 0.5f * Input::kMouseAxisScale, 1e-3)
      << "full right stick looks as a mouse moving at the pad's look rate";
  // The stick is still full forward and W still down from above, so a zero here shows that both
  // are silenced.
  in.setTextInputWanted(true);
  frame();
  EXPECT_EQ(in.getAxisRaw("Vertical"), 0) << "a focused text field keeps the stick from walking";
}

TEST_F(GamepadInput, TriggersFireAndFreezeWithSomeHysteresis) {
  // The steps depend on their order. 0.45 still fires after 0.6 but does not after 0.35, so
  // pressing needs a higher value than holding does.
  const struct {
    float value;
    bool fire;
  } steps[] = {{0.3f, false}, {0.6f, true}, {0.45f, true}, {0.35f, false}, {0.45f, false}, {1.0f, true}};
  for (const auto& s : steps) {
    in.padAxisEvent(PadAxis::RightTrigger, s.value);
    frame();
    EXPECT_EQ(in.getMouseButton(0), s.fire) << s.value;
  }
  in.padAxisEvent(PadAxis::LeftTrigger, 1);
  frame();
  EXPECT_TRUE(in.getMouseButtonDown(1)) << "the left trigger freezes";
}

TEST_F(GamepadInput, UnpluggedItLetsGoOfEverythingItHeld) {
  hold(PadButton::A);
  in.padAxisEvent(PadAxis::LeftY, 1);
  in.padAxisEvent(PadAxis::RightTrigger, 1);
  frame();
  ASSERT_TRUE(in.getKey(Key::Space));
  // No release events are sent. The up edges and the centred stick below have to come from the
  // disconnection alone.
  in.padConnectedEvent(false);
  frame();
  EXPECT_TRUE(in.getKeyUp(Key::Space));
  EXPECT_TRUE(in.getMouseButtonUp(0));
  EXPECT_EQ(in.getAxisRaw("Vertical"), 0);
  EXPECT_FALSE(in.padConnected());
}

}  // namespace
}  // namespace bw::test

// The game's view of the keyboard and mouse: what a focused text field keeps
// to itself, and what locking the cursor throws away.
#include <gtest/gtest.h>

#include "engine/input/Input.h"

namespace bw::test {
namespace {

constexpr float kDt = 1.0f / 60;

TEST(InputTest, AFocusedTextFieldKeepsEveryKeyButEscapeFromTheGame) {
  Input in;
  in.setTextInputWanted(true);
  for (Key k : {Key::Z, Key::Y, Key::Alpha3, Key::K, Key::W, Key::Space, Key::Escape}) in.keyEvent(k, true);
  in.beginFrame(kDt);
  for (Key k : {Key::Z, Key::Y, Key::Alpha3, Key::K, Key::W, Key::Space}) {
    EXPECT_FALSE(in.getKeyDown(k)) << static_cast<int>(k);
    EXPECT_FALSE(in.getKey(k)) << static_cast<int>(k);
    EXPECT_TRUE(in.getKeyDownUnfiltered(k)) << "the field still reads it";
  }
  EXPECT_TRUE(in.getKeyDown(Key::Escape)) << "Escape still leaves the menu";
  EXPECT_EQ(in.getAxisRaw("Vertical"), 0) << "W held in a field walks nobody";

  // The field lets go: a key still held now reaches the game, as held.
  in.setTextInputWanted(false);
  in.beginFrame(kDt);
  EXPECT_TRUE(in.getKey(Key::W));
  EXPECT_FALSE(in.getKeyDown(Key::W)) << "its press happened in the field";
  EXPECT_EQ(in.getAxisRaw("Vertical"), 1);
}

// The named button "Jump" is Space: held while it is, down in the frame it
// goes down; any other name reads as never pressed.
TEST(InputTest, TheJumpButtonIsSpace) {
  Input in;
  in.keyEvent(Key::Space, true);
  in.beginFrame(kDt);
  EXPECT_TRUE(in.getButton("Jump"));
  EXPECT_TRUE(in.getButtonDown("Jump"));
  for (const char* other : {"jump", "Fire1", ""}) {
    EXPECT_FALSE(in.getButton(other)) << other;
    EXPECT_FALSE(in.getButtonDown(other)) << other;
  }
  in.beginFrame(kDt);
  EXPECT_TRUE(in.getButton("Jump")) << "still held";
  EXPECT_FALSE(in.getButtonDown("Jump")) << "down only in its first frame";
  in.keyEvent(Key::Space, false);
  in.beginFrame(kDt);
  EXPECT_FALSE(in.getButton("Jump"));
  in.keyEvent(Key::W, true);
  in.beginFrame(kDt);
  EXPECT_FALSE(in.getButton("Jump")) << "another key";
}

// A body that keeps keys for itself (the animated figure's Z, X, 1 to 3):
// while reserved they reach only it; two reservations of one key both have
// to go before the game hears it again; typing still comes first.
TEST(InputTest, ReservedKeysReachOnlyTheirHolder) {
  Input in;
  const int figure = in.reserveKeys({Key::Z, Key::X, Key::Alpha1, Key::Z});
  const int other = in.reserveKeys({Key::X});
  EXPECT_GT(figure, 0);
  EXPECT_NE(figure, other);
  for (Key k : {Key::Z, Key::X, Key::Alpha1, Key::W}) in.keyEvent(k, true);
  in.beginFrame(kDt);
  for (Key k : {Key::Z, Key::X, Key::Alpha1}) {
    EXPECT_TRUE(in.reserved(k));
    EXPECT_FALSE(in.getKeyDown(k)) << static_cast<int>(k);
    EXPECT_FALSE(in.getKey(k)) << static_cast<int>(k);
    EXPECT_TRUE(in.getKeyDown(k, figure)) << "the holder reads it";
    EXPECT_TRUE(in.getKey(k, figure));
  }
  EXPECT_TRUE(in.getKeyDown(Key::W)) << "keys nobody keeps reach the game";
  EXPECT_FALSE(in.getKeyDown(Key::W, figure)) << "and a holder reads only its own";
  EXPECT_FALSE(in.getKeyDown(Key::Z, other));
  EXPECT_EQ(in.getAxisRaw("Vertical"), 1);

  in.releaseKeys(figure);
  EXPECT_TRUE(in.getKey(Key::Z)) << "released, the held key is the game's again";
  EXPECT_FALSE(in.getKey(Key::X)) << "the other reservation still keeps X";
  EXPECT_FALSE(in.getKey(Key::Z, figure)) << "a released token holds nothing";
  in.releaseKeys(other);
  in.releaseKeys(other);  // twice, or an unknown token: nothing
  in.releaseKeys(12345);
  EXPECT_TRUE(in.getKey(Key::X));
  EXPECT_FALSE(in.reserved(Key::X));

  // Typing into a field comes first, for a holder too.
  const int again = in.reserveKeys({Key::Z});
  in.setTextInputWanted(true);
  EXPECT_FALSE(in.getKey(Key::Z, again));
}

TEST(InputTest, LockingTheCursorDropsTheMouseOfThatFrameAndTheNext) {
  Input in;
  in.mouseMotion({400, 30});
  in.mouseButtonEvent(0, true);
  in.wheelEvent(2);
  in.beginFrame(kDt);
  ASSERT_TRUE(in.getMouseButtonDown(0));
  ASSERT_NE(in.getAxis("Mouse X"), 0);

  in.setCursorLocked(true);  // e.g. a click on a menu's close button
  EXPECT_FALSE(in.getMouseButtonDown(0)) << "the closing click must not also fire";
  EXPECT_EQ(in.getAxis("Mouse X"), 0);
  EXPECT_EQ(in.wheelDelta(), 0);
  EXPECT_TRUE(in.getMouseButton(0)) << "still held, so its release comes";

  // Events already queued for the next frame were made with the free cursor.
  in.mouseMotion({-900, 0});
  in.mouseButtonEvent(1, true);
  in.beginFrame(kDt);
  EXPECT_EQ(in.getAxis("Mouse X"), 0);
  EXPECT_FALSE(in.getMouseButtonDown(1));

  // After that, the locked mouse looks and clicks as usual.
  in.mouseMotion({10, 0});
  in.mouseButtonEvent(0, false);
  in.mouseButtonEvent(0, true);
  in.beginFrame(kDt);
  EXPECT_NE(in.getAxis("Mouse X"), 0);
  EXPECT_TRUE(in.getMouseButtonDown(0));

  // Locking again while locked drops nothing.
  in.mouseMotion({10, 0});
  in.beginFrame(kDt);
  in.setCursorLocked(true);
  EXPECT_NE(in.getAxis("Mouse X"), 0);
}

}  // namespace
}  // namespace bw::test

// The parameter panel's setters: values, labels, the player's speeds.
#include "ContraptionsFixture.h"
#include "engine/ui/Text.h"
#include "player/PlayerControllerRigidbody.h"

namespace bw::test {
namespace {

// Hangs six labels and a player on the parameter panel the base fixture made, so a test can call a
// setter and at once compare the stored value with the label's text. No test here runs a frame, so
// the setters must do their work within the call.
class ParameterTest : public ContraptionsTest {
 protected:
  ParameterTest() {
    Scene& s = scene();
    s.beginBatch();
    GameObject* panel = s.createObject("Panel");
    // The list holds the addresses of the member pointers, so each pass stores its new label in
    // the fixture's own field.
    for (Text** label : {&force_, &speed_, &time_, &walk_, &jump_, &fly_}) *label = s.createObject("Label", panel)->addComponent<Text>();
    player_ = s.createObject("Player")->addComponent<PlayerControllerRigidbody>();
    // The setters must reach the player's fields even while the component is disabled.
    player_->setEnabled(false);
    s.endBatch();
    parameter_->thrusterSettings.force_text.reset(force_);
    parameter_->hoverSerttings.speed_text.reset(speed_);
    parameter_->dynamiteSettings.time_text.reset(time_);
    // Order matters: walk, jump and fly are all text references, so swapping two would still
    // compile and send a value to the wrong label.
    parameter_->playerSettings = {Ref<Text>(walk_), Ref<Text>(jump_), Ref<Text>(fly_),
                                  Ref<PlayerControllerRigidbody>(player_)};
  }
  Text *force_ = nullptr, *speed_ = nullptr, *time_ = nullptr, *walk_ = nullptr, *jump_ = nullptr, *fly_ = nullptr;
  PlayerControllerRigidbody* player_ = nullptr;
};

TEST_F(ParameterTest, EachValueSetterSetsItsValueAndShowsItInItsLabel) {
  parameter_->SetThusterValue(1000);
  parameter_->SetHoverValue(2.5f);
  parameter_->SetDynamiteValue(0.1f);
  EXPECT_EQ(parameter_->thrusterSettings.force, 1000);
  EXPECT_EQ(force_->text, "1000");
  EXPECT_EQ(parameter_->hoverSerttings.speed, 2.5f);
  // Labels show the short decimal form without trailing zeros: 2.5 gives "2.5", and 1000 has no
  // decimal point.
  EXPECT_EQ(speed_->text, "2.5");
  EXPECT_EQ(parameter_->dynamiteSettings.time, 0.1f);
  EXPECT_EQ(time_->text, "0.1");

  parameter_->SetPlayerSpeedValue(7.5f);
  parameter_->SetPlayerJumpValue(6);
  parameter_->SetPlayerFlySpeedValue(12.25f);
  EXPECT_EQ(player_->playerSpeed, 7.5f);
  EXPECT_EQ(walk_->text, "7.5");
  EXPECT_EQ(player_->JumpVelocity, 6);
  EXPECT_EQ(jump_->text, "6");
  EXPECT_EQ(player_->fly_speed, 12.25f);
  // Two decimals must survive, so a format with one decimal would fail here.
  EXPECT_EQ(fly_->text, "12.25");
}

TEST_F(ParameterTest, ButtonChoosersAcceptEveryKeyAndTheSameKeyTwice) {
  for (int key = 0; key <= 9; ++key) {
    parameter_->SetThusterPush(key);
    // Pull gets the key push has just taken, so a setter refusing duplicates would leave the
    // previous key and fail below.
    parameter_->SetThusterPull(key);
    parameter_->SetHoverUp(key);
    parameter_->SetHoverDown(key);
    parameter_->SetDynamiteButton(key);
    EXPECT_EQ(parameter_->thrusterSettings.push_button, key);
    EXPECT_EQ(parameter_->thrusterSettings.pull_button, key);
    EXPECT_EQ(parameter_->hoverSerttings.up_button, key);
    EXPECT_EQ(parameter_->hoverSerttings.down_button, key);
    EXPECT_EQ(parameter_->dynamiteSettings.button, key);
  }
}

// Without a panel drawn yet, the labels are unset: the setters still set.
TEST_F(ParameterTest, UnsetLabelsAndAnUnsetPlayerAreSkipped) {
  parameter_->thrusterSettings.force_text.reset();
  parameter_->hoverSerttings.speed_text.reset();
  parameter_->dynamiteSettings.time_text.reset();
  // Empties the three label references and the player reference together.
  parameter_->playerSettings = {};
  parameter_->SetThusterValue(5);
  parameter_->SetHoverValue(5);
  parameter_->SetDynamiteValue(5);
  parameter_->SetPlayerSpeedValue(5);
  parameter_->SetPlayerJumpValue(5);
  parameter_->SetPlayerFlySpeedValue(5);
  // Only values kept in the panel's settings can be checked; the player's speeds live on the
  // absent player, so those calls need only return.
  EXPECT_EQ(parameter_->thrusterSettings.force, 5);
  EXPECT_EQ(parameter_->hoverSerttings.speed, 5);
  EXPECT_EQ(parameter_->dynamiteSettings.time, 5);
}

// Values no control gives are refused with a log line and change nothing.
TEST_F(ParameterTest, NonNumbersAndKeysTheKeypadLacksAreRefused) {
  parameter_->SetThusterValue(800);
  parameter_->SetThusterPush(3);
  parameter_->SetPlayerSpeedValue(5);
  // Drops earlier lines so that the count below covers just the five refused calls.
  log_.clear();
  parameter_->SetThusterValue(std::nanf(""));
  parameter_->SetHoverValue(INFINITY);
  parameter_->SetPlayerSpeedValue(-INFINITY);
  // 10 and -1 lie just outside the accepted keys 0 to 9.
  parameter_->SetThusterPush(10);
  parameter_->SetDynamiteButton(-1);
  EXPECT_EQ(parameter_->thrusterSettings.force, 800);
  EXPECT_EQ(force_->text, "800");
  EXPECT_EQ(parameter_->thrusterSettings.push_button, 3);
  EXPECT_EQ(player_->playerSpeed, 5);
  EXPECT_EQ(walk_->text, "5");
  // Three non-finite values plus two bad keys make five lines.
  EXPECT_EQ(log_.count("stays as it was"), 5);
  EXPECT_TRUE(log_.contains("not a key of the keypad"));
}

}  // namespace
}  // namespace bw::test

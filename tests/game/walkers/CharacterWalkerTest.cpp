// PlayerController: the walker on the engine's character capsule, with
// sprint stamina and flight.
#include <cmath>

#include "engine/physics/CharacterController.h"
#include "engine/scene/Scene.h"
#include "game/walkers/WalkersFixture.h"
#include "walkers/PlayerController.h"

namespace bw::test {

namespace {

constexpr float kDt = 0.02f;  // s, every frame of these tests

class CharacterWalkerTest : public WalkersTest {
 protected:
  CharacterWalkerTest() {
    GameObject* w = scene().createObject("Walker");
    w->transform().setPosition({0, 0.92f, 0});  // feet 2 cm above the floor
    GameObject* cam = scene().createObject("Camera", w);
    cam->transform().setLocalPosition({0, 0.7f, 0});
    capsule_ = w->addComponent<CharacterController>();
    capsule_->setRadius(0.4f);
    capsule_->setHeight(1.8f);
    walker_ = w->addComponent<PlayerController>();
    walker_->controller.reset(capsule_);
    walker_->cam.reset(cam);
    walker_->speedPlayer = 5;
    walker_->speedSprint = 9;
    walker_->speedCam = 20;
    walker_->jumpSpeed = 5;
    walker_->gravity = 1;
    walker_->timeSprint = 0.05f;  // two and a half frames of sprint
  }
  void frame() { frames(1, kDt); }
  Vec3 position() const { return capsule_->transform().position(); }
  // Frames until the capsule stands on something (at most two seconds).
  void land() {
    for (int i = 0; i < 100 && !capsule_->isGrounded(); ++i) frame();
    ASSERT_TRUE(capsule_->isGrounded());
  }

  CharacterController* capsule_ = nullptr;
  PlayerController* walker_ = nullptr;
};

TEST_F(CharacterWalkerTest, StaminaEndsBelowZeroOnTheLastSprintFrameAndRecoveryClampsIt) {
  frame();
  land();
  EXPECT_FLOAT_EQ(walker_->stamina(), 0.05f);
  hold(Key::LeftShift);
  const float expected[] = {0.03f, 0.01f, -0.01f};  // 0.01 > 0 still sprints, a whole frame
  for (float left : expected) {
    frame();
    EXPECT_FLOAT_EQ(walker_->speed(), 9.0f);
    EXPECT_NEAR(walker_->stamina(), left, 1e-6f);
  }
  EXPECT_LT(walker_->stamina(), 0.0f);
  // Held with nothing left: walking speed, and no recovery while held.
  frame();
  EXPECT_FLOAT_EQ(walker_->speed(), 5.0f);
  EXPECT_NEAR(walker_->stamina(), -0.01f, 1e-6f);

  release(Key::LeftShift);
  frame();  // -0.01 + 0.02 x 0.2 is still below 0: clamped to 0
  EXPECT_EQ(walker_->stamina(), 0.0f);
  frame();
  EXPECT_NEAR(walker_->stamina(), 0.004f, 1e-6f);  // five times slower than it drains
  walker_->recoverySprint = 10;
  frame();
  EXPECT_EQ(walker_->stamina(), 0.05f);  // never above the capacity
}

TEST_F(CharacterWalkerTest, AirborneWalksAtHalfSpeedAndFliesAtDoubleIgnoringGravityAndSpace) {
  capsule_->transform().setPosition({0, 40, 0});
  hold(Key::W);
  for (int i = 0; i < 25; ++i) frame();  // the smoothed axis reaches 1 after a third of a second
  Vec3 before = position();
  frame();
  EXPECT_FALSE(capsule_->isGrounded());
  EXPECT_FLOAT_EQ(walker_->speed(), 2.5f);
  EXPECT_NEAR(position().z - before.z, 2.5f * kDt, 1e-4f);
  EXPECT_LT(walker_->carriedVelocity().y, -4.0f);  // falling

  press(Key::V, kDt);
  EXPECT_TRUE(walker_->flying());
  EXPECT_EQ(walker_->carriedVelocity(), Vec3{});
  before = position();
  press(Key::Space, kDt);  // no jump in flight
  EXPECT_FLOAT_EQ(walker_->speed(), 10.0f);
  EXPECT_NEAR(position().z - before.z, 10.0f * kDt, 1e-4f);
  EXPECT_NEAR(position().y, before.y, 1e-5f);  // level flight: no gravity
  EXPECT_FALSE(walker_->jumping());

  // Looking down, forward dives.
  input().mouseMotion({0, -300});  // "Mouse Y" -30: 30 degrees down
  for (int i = 0; i < 20; ++i) frame();
  EXPECT_NEAR(walker_->lookRotation().x, 30.0f, 1e-3f);
  before = position();
  frame();
  EXPECT_NEAR(before.y - position().y, 10.0f * kDt * std::sin(30.0f * kDegToRad), 2e-3f);

  // A flier touching the ground moves at walking speed, or sprinting.
  capsule_->transform().setPosition({0, 0.92f, 0});
  frame();
  land();
  frame();
  EXPECT_FLOAT_EQ(walker_->speed(), 5.0f);
  hold(Key::LeftShift);
  frame();
  EXPECT_FLOAT_EQ(walker_->speed(), 9.0f);
}

// A landing ends the fall however it began: a walk off a ledge leaves no
// downward speed for the next ledge to start with, as the landing of a jump
// leaves none.
TEST_F(CharacterWalkerTest, EveryLandingClearsTheDownwardSpeedWithOrWithoutAJump) {
  box("Ledge", {0, 1.5f, 0}, {4, 3, 4});  // top at 3 m
  capsule_->transform().setPosition({0, 3.92f, 0});
  frame();
  land();
  // Off the edge, without a jump: 3 m down to the floor.
  capsule_->transform().setPosition({0, 3.92f, 3.0f});
  frame();
  EXPECT_FALSE(capsule_->isGrounded());
  float fastest = 0;
  for (int i = 0; i < 100 && !capsule_->isGrounded(); ++i) {
    fastest = std::min(fastest, walker_->carriedVelocity().y);
    frame();
  }
  ASSERT_TRUE(capsule_->isGrounded());
  EXPECT_LT(fastest, -6.0f);  // about sqrt(2 g h) on the way down
  EXPECT_NEAR(position().y, 0.9f, 0.05f);
  frame();
  EXPECT_EQ(walker_->carriedVelocity().y, 0.0f) << "the landing cleared the fall's speed";
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_EQ(walker_->carriedVelocity().y, 0.0f);
  EXPECT_NEAR(position().y, 0.9f, 0.05f);

  // The next fall starts from rest.
  capsule_->transform().setPosition({0, 3.92f, 0});
  frame();
  land();
  capsule_->transform().setPosition({0, 3.92f, 3.0f});
  frame();
  frame();
  EXPECT_FALSE(capsule_->isGrounded());
  EXPECT_NEAR(walker_->carriedVelocity().y, -9.81f * kDt, 1e-3f) << "one frame of gravity from rest";

  // The landing of a jump clears it as before.
  land();
  press(Key::Space, kDt);
  EXPECT_TRUE(walker_->jumping());
  EXPECT_GT(walker_->carriedVelocity().y, 4.0f);
  for (int i = 0; i < 10; ++i) frame();
  land();
  frame();
  EXPECT_FALSE(walker_->jumping());
  EXPECT_EQ(walker_->carriedVelocity().y, 0.0f);
}

TEST_F(CharacterWalkerTest, ANegativeStaminaCapacityIsLoggedAndGivesNoSprint) {
  walker_->timeSprint = -3;
  frame();
  land();
  EXPECT_TRUE(log_.contains("timeSprint"));
  hold(Key::LeftShift);
  frame();
  EXPECT_FLOAT_EQ(walker_->speed(), 5.0f);
  EXPECT_EQ(walker_->stamina(), 0.0f);
}

TEST_F(CharacterWalkerTest, ItLocksTheCursorOnTheDesktopButNotOnATouchScreen) {
  frame();
  EXPECT_TRUE(input().cursorLocked());
  EXPECT_FALSE(input().cursorVisible());
}

class TouchCharacterWalkerTest : public WalkersTest {};

TEST_F(TouchCharacterWalkerTest, ItLeavesTheFingerFree) {
  build(R"({"objects": [
    {"name": "Services", "components": [
      {"type": "ScriptHelper", "fields": {"platform_manager": "Services"}},
      {"type": "PlatformManager", "fields": {"control": 1}}]},
    {"name": "Walker", "position": [0, 0.92, 0], "components": [
      {"type": "CharacterController"}, {"type": "PlayerController", "fields": {"controller": "Walker"}}]}]})");
  frames(2);
  EXPECT_FALSE(input().cursorLocked());
  EXPECT_TRUE(input().cursorVisible());
}

}  // namespace
}  // namespace bw::test

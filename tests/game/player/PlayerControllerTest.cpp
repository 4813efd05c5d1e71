#include <cmath>

#include "services/ScriptHelper.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"
#include "game/GameTestFixture.h"
#include "input/Joystick.h"
#include "input/PlatformManager.h"
#include "input/TouchPad.h"
#include "player/PlayerControllerRigidbody.h"

namespace bw::test {

// A touch-mode map: the stick and the pad give exact input vectors.
class PlayerTest : public GameTest {
 protected:
  PlayerTest() {
    engine_.addSystem(&physics_);
    build(R"({"objects": [
      {"name": "Services", "components": [
        {"type": "ScriptHelper", "fields": {"platform_manager": "Services"}},
        {"type": "PlatformManager", "fields": {"control": 1, "joystick": "Stick", "touchpad": "Pad"}}]},
      {"name": "Stick", "components": [{"type": "Joystick", "fields": {"radius": 100}}]},
      {"name": "Pad", "components": [{"type": "TouchPad"}]}]})");
    GameObject* ground = scene().createObject("Ground");
    ground->transform().setPosition({0, -0.5f, 0});
    ground->addComponent<BoxCollider>(Vec3{100, 1, 100});

    GameObject* p = scene().createObject("Player");
    p->setTag("Player");
    camera_ = scene().createObject("Camera", p);
    camera_->transform().setLocalPosition({0, 0.6f, 0});
    p->addComponent<CapsuleCollider>(0.5f, 2.0f);
    body_ = p->addComponent<Rigidbody>();
    body_->setMass(80);
    player_ = p->addComponent<PlayerControllerRigidbody>();
    player_->camera.reset(camera_);
    player_->playerSpeed = 5;
    player_->camSpeed = 1 / PlayerControllerRigidbody::kLookScale;  // 1 degree per unit of look input
    player_->smooth_time = 1000;  // the camera snaps to its target
    player_->fly_speed = 10;
    frames(1, 0.001f);  // first frame, no fixed step yet
  }
  ~PlayerTest() override { engine_.removeSystem(&physics_); }

  // Hovering 8 cm above the ground: grounded by the probe, not touching.
  void placeOnGround() { place({0, 1.08f, 0}); }
  void place(Vec3 p) {
    body_->setPosition(p);
    body_->setVelocity({});
  }
  void step() { frames(1, 0.02f); }
  void stick(Vec2 dir) {
    Joystick& s = comp<Joystick>("Stick");
    s.pointerDown({0, 0});
    s.drag(dir * 50);
  }
  void releaseStick() { comp<Joystick>("Stick").pointerUp(); }
  // At 1 degree per unit of look a pad pixel turns the view 0.1 degree on this 1280-pixel-wide screen.
  void look(Vec2 pixels) {
    comp<TouchPad>("Pad").drag(pixels);
    frames(1, 0.001f);
  }

  PhysicsSystem physics_;
  GameObject* camera_ = nullptr;
  Rigidbody* body_ = nullptr;
  PlayerControllerRigidbody* player_ = nullptr;
};

TEST_F(PlayerTest, FirstFrameSetsLivesLookFrozenRotationAndOwnGravity) {
  EXPECT_EQ(player_->lives(), 3);
  EXPECT_TRUE(player_->rotate);
  EXPECT_TRUE(body_->freezeRotation());
  EXPECT_FALSE(body_->useGravity());
}

TEST_F(PlayerTest, PitchStopsAtNinetyDegreesAndYawKeepsAccumulating) {
  // Pad movement up gives a negative look y (not inverted): pitch goes negative.
  for (int i = 0; i < 4; ++i) look({4000, 1000});  // 400 degrees right, 100 up
  EXPECT_FLOAT_EQ(player_->lookRotation().x, -90.0f);
  EXPECT_FLOAT_EQ(player_->lookRotation().y, 1600.0f);  // never wrapped
  EXPECT_LT(Quat::angle(camera_->transform().localRotation(), Quat::euler(-90, 1600, 0)), 0.05f);
  for (int i = 0; i < 3; ++i) look({0, -1000});
  EXPECT_FLOAT_EQ(player_->lookRotation().x, 90.0f);
  EXPECT_EQ(player_->lookRotation().z, 0.0f);
}

TEST_F(PlayerTest, LookIsSmoothedAndStopsWhileRotateIsOff) {
  player_->smooth_time = 6;  // 10 % of the way at 1/60 s
  comp<TouchPad>("Pad").drag({900, 0});  // 90 degrees
  frames(1);
  const float turned = Quat::angle(camera_->transform().localRotation(), Quat::identity());
  EXPECT_NEAR(turned, 9.0f, 0.1f);
  player_->rotate = false;
  const Quat before = camera_->transform().localRotation();
  comp<TouchPad>("Pad").drag({900, 0});
  frames(1);
  EXPECT_EQ(camera_->transform().localRotation(), before);
}

TEST_F(PlayerTest, VelocityChangePerStepIsLimitedOnTheGroundAndInTheAir) {
  struct Case {
    Vec3 start;
    float limit;
  } cases[] = {{{0, 1.08f, 0}, 1.0f}, {{0, 20, 0}, 0.2f}};
  for (const Case& c : cases) {
    place(c.start);
    body_->setVelocity({3, 0, 0});
    step();
    EXPECT_NEAR(body_->velocity().x, 3 - c.limit, 1e-3f) << c.start.y;
    EXPECT_NEAR(body_->velocity().y, -9.81f * 0.02f, 1e-3f) << c.start.y;
  }
  // Walking: the target is CurDir × playerSpeed, approached by at most GroundControl.
  placeOnGround();
  stick({0, 1});
  step();
  EXPECT_NEAR(body_->velocity().z, 1.0f, 1e-3f);
}

TEST_F(PlayerTest, AFastFallShrinksTheHorizontalCorrection) {
  place({0, 20, 0});
  body_->setVelocity({3, -4, 0});
  step();
  // d = (-3, 4, 0) clamped to 0.2; only its x acts horizontally.
  EXPECT_NEAR(body_->velocity().x, 3 - 0.2f * 0.6f, 1e-3f);
}

TEST_F(PlayerTest, JumpSetsTheVerticalSpeedOnTheGroundAndIsDroppedInTheAir) {
  for (float vy : {0.0f, -2.0f, 3.0f}) {
    placeOnGround();
    body_->setVelocity({0, vy, 0});
    player_->Jump();
    step();
    EXPECT_NEAR(body_->velocity().y, 5 - 9.81f * 0.02f, 1e-3f) << vy;
    EXPECT_FALSE(player_->jumpPending());
  }
  place({0, 20, 0});
  player_->Jump();
  step();
  EXPECT_FALSE(player_->jumpPending());
  EXPECT_NEAR(body_->velocity().y, -9.81f * 0.02f, 1e-3f);
  placeOnGround();
  step();
  EXPECT_LT(body_->velocity().y, 0.0f);  // the dropped request does not jump later
}

TEST_F(PlayerTest, FlyingFollowsTheCameraStopsAtOnceAndKeepsAJumpPending) {
  placeOnGround();
  player_->Fly();
  EXPECT_TRUE(player_->flying());
  EXPECT_TRUE(scene().find("Player")->getComponent<CapsuleCollider>()->isTrigger());
  look({0, 450});  // pitch up 45 degrees
  stick({0, 1});
  player_->Jump();
  step();
  const Vec3 v = body_->velocity();
  EXPECT_NEAR(v.y, 10 * std::sqrt(0.5f), 1e-2f);  // looking up while moving forward climbs
  EXPECT_NEAR(v.z, 10 * std::sqrt(0.5f), 1e-2f);
  EXPECT_TRUE(player_->jumpPending());
  releaseStick();
  step();
  EXPECT_TRUE(near(body_->velocity(), {0, 0, 0}, 1e-4f));
  player_->Fly();
  EXPECT_FALSE(scene().find("Player")->getComponent<CapsuleCollider>()->isTrigger());
  placeOnGround();
  step();  // the first walking step on the ground performs the pending jump
  EXPECT_NEAR(body_->velocity().y, 5 - 9.81f * 0.02f, 1e-3f);
}

TEST_F(PlayerTest, RagdollSwitchReleasesAndRefreezesTheRotation) {
  player_->Ragdoll();
  EXPECT_FALSE(body_->freezeRotation());
  player_->Ragdoll();
  EXPECT_TRUE(body_->freezeRotation());
}

// Where the body lies after the ragdoll, and the heading it stands up with.
TEST_F(PlayerTest, UprightPoseKeepsTheHeadingTheBodyFellAlong) {
  struct Case {
    Vec3 fallenEuler;
    float yaw;
  } cases[] = {
      {{80, 30, 0}, 30},    // on the face
      {{95, 30, 0}, 30},    // on the face, tipped past the horizontal
      {{-90, 30, 0}, 30},   // on the back
      {{0, 30, 70}, 30},    // on the side
      {{0, -120, 0}, -120},  // already upright: unchanged
  };
  for (const Case& c : cases) {
    const Quat up = PlayerControllerRigidbody::uprightWithHeading(Quat::euler(c.fallenEuler));
    EXPECT_LT(Quat::angle(up, Quat::euler(0, c.yaw, 0)), 0.05f)
        << c.fallenEuler.x << " " << c.fallenEuler.y << " " << c.fallenEuler.z;
  }
}

TEST_F(PlayerTest, SwitchingTheRagdollOffStandsTheBodyUpInHalfASecond) {
  place({0, 20, 0});  // in the air: nothing but the controller turns it
  player_->Ragdoll();
  const Quat fallen = Quat::euler(80, 30, 0);
  body_->setRotation(fallen);
  step();
  player_->Ragdoll();
  EXPECT_TRUE(body_->freezeRotation()) << "frozen where it lies";
  EXPECT_TRUE(player_->standingUp());
  const Quat upright = Quat::euler(0, 30, 0);
  const float start = Quat::angle(body_->rotation(), upright);
  EXPECT_NEAR(start, 80, 0.5f);
  for (int i = 0; i < 12; ++i) step();  // 0.24 s
  const float halfway = Quat::angle(body_->rotation(), upright);
  EXPECT_GT(halfway, 0.3f * start);
  EXPECT_LT(halfway, 0.7f * start);
  for (int i = 0; i < 14; ++i) step();  // past 0.5 s
  EXPECT_LT(Quat::angle(body_->rotation(), upright), 0.05f);
  EXPECT_FALSE(player_->standingUp());
  // The camera's roll follows the body: level again.
  EXPECT_NEAR(camera_->transform().up().y, 1.0f, 1e-4f);

  // Falling again in the middle of getting up stops getting up.
  player_->Ragdoll();
  body_->setRotation(fallen);
  step();
  player_->Ragdoll();
  for (int i = 0; i < 5; ++i) step();
  player_->Ragdoll();
  EXPECT_FALSE(player_->standingUp());
  EXPECT_FALSE(body_->freezeRotation());
}

TEST_F(PlayerTest, CurDirWalksWhereTheCameraFacesEvenLookingStraightUpOrDown) {
  stick({0, 1});  // forward
  struct Case {
    Vec3 cameraEuler;
    Vec3 dir;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 1}},   {{0, 90, 0}, {1, 0, 0}},  {{20, -90, 0}, {-1, 0, 0}},
      {{90, 0, 0}, {0, 0, 1}},  // straight down: along the camera's up
      {{90, 90, 0}, {1, 0, 0}},
      {{-90, 90, 0}, {1, 0, 0}},  // straight up: along the negated up
      {{0, 180, 0}, {0, 0, -1}},  // facing exactly backwards
  };
  for (const Case& c : cases) {
    camera_->transform().setLocalEulerAngles(c.cameraEuler);
    EXPECT_TRUE(near(player_->CurDir(), c.dir, 1e-4f))
        << c.cameraEuler.x << " " << c.cameraEuler.y;
  }
  camera_->transform().setLocalEulerAngles({0, 90, 0});
  stick({1, 0});  // strafe right with the camera facing +x: walk toward -z
  EXPECT_TRUE(near(player_->CurDir(), {0, 0, -1}, 1e-4f));
}

}  // namespace bw::test

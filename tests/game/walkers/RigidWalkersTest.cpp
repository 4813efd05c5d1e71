// The two rigid-body walkers: GravityFPSWalker, which rights itself against
// its own gravity, and PlayerControllerRigidbody1, whose body turns with the
// view.
#include <cmath>

#include "services/ScriptHelper.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"
#include "game/walkers/WalkersFixture.h"
#include "input/PlatformManager.h"
#include "walkers/GravityFPSWalker.h"
#include "walkers/PlayerControllerRigidbody1.h"

namespace bw::test {

namespace {

// A capsule body of 80 kg on `name`, with a child "Look".
Rigidbody* capsuleBody(Scene& scene, const std::string& name, Vec3 at) {
  GameObject* o = scene.createObject(name);
  o->transform().setPosition(at);
  scene.createObject("Look", o)->transform().setLocalPosition({0, 0.7f, 0});
  o->addComponent<CapsuleCollider>(0.4f, 1.8f);
  auto* body = o->addComponent<Rigidbody>();
  body->setMass(80);
  return body;
}

class GravityWalkerTest : public WalkersTest {
 protected:
  GravityWalkerTest() {
    body_ = capsuleBody(scene(), "Walker", {0, 30, 0});
    walker_ = body_->gameObject().addComponent<GravityFPSWalker>();
    walker_->LookTransform.reset(scene().find("Walker/Look"));
    frames(1, 0.001f);  // its first frame: no physics step yet
  }
  // Degrees between the body's up and the walker's own up, -Gravity.
  float remainingTurn() const { return Vec3::angle(body_->rotation() * Vec3::up(), -walker_->Gravity); }

  Rigidbody* body_ = nullptr;
  GravityFPSWalker* walker_ = nullptr;
};

TEST_F(GravityWalkerTest, FirstFrameFreezesRotationAndSwitchesEngineGravityOff) {
  EXPECT_TRUE(body_->freezeRotation());
  EXPECT_FALSE(body_->useGravity());
  step();
  EXPECT_NEAR(body_->velocity().y, -9.81f * 0.02f, 1e-3f);  // its own gravity instead
}

TEST_F(GravityWalkerTest, ATurnedGravityIsClosedByTenPercentEachPhysicsStep) {
  walker_->Gravity = Quat::angleAxis(10, Vec3::forward()) * Vec3{0, -9.81f, 0};
  EXPECT_NEAR(remainingTurn(), 10.0f, 1e-3f);
  step();
  EXPECT_NEAR(remainingTurn(), 9.0f, 0.02f);
  for (int i = 0; i < 9; ++i) step();
  EXPECT_NEAR(remainingTurn(), 10.0f * std::pow(0.9f, 10.0f), 0.05f);
  // A fixed fraction per step, whatever the frame time: frames without a
  // step do not turn it.
  const Quat before = body_->rotation();
  frames(5, 0.001f);
  EXPECT_EQ(body_->rotation(), before);
  // A half turn of gravity rights it too, in the end.
  walker_->Gravity = {0, 9.81f, 0};
  for (int i = 0; i < 120; ++i) step();
  EXPECT_LT(remainingTurn(), 0.5f);
}

TEST_F(GravityWalkerTest, AGravityAlongTheBodysRightAxisStillRightsItKeepingItsForward) {
  walker_->Gravity = {9.81f, 0, 0};  // no cross product with the right axis
  for (int i = 0; i < 100; ++i) step();
  const Quat q = body_->rotation();
  ASSERT_TRUE(q.isFinite());
  EXPECT_LT(remainingTurn(), 0.5f);
  EXPECT_LT(Vec3::angle(q * Vec3::forward(), Vec3::forward()), 0.5f);
}

TEST_F(GravityWalkerTest, AJumpPressedInTheAirIsDroppedAtTheNextPhysicsStep) {
  press(Key::Space, 0.001f);
  EXPECT_TRUE(walker_->jumpPending());
  step();
  EXPECT_FALSE(walker_->jumpPending());
  EXPECT_LT(body_->velocity().y, 0.0f);

  // On the ground the latched press survives the frames before the step.
  body_->setPosition({0, 0.95f, 0});
  body_->setVelocity({});
  press(Key::Space, 0.001f);
  frames(2, 0.001f);
  EXPECT_TRUE(walker_->jumpPending());
  step();
  EXPECT_FALSE(walker_->jumpPending());
  EXPECT_NEAR(body_->velocity().y, 5 - 9.81f * 0.02f, 1e-3f);
}

TEST_F(GravityWalkerTest, TheMouseTurnsTheLookPivotAtOnceAndWalkingFollowsIt) {
  body_->setPosition({0, 0.95f, 0});
  input().mouseMotion({900, 0});  // "Mouse X" 90
  frames(1, 0.001f);
  EXPECT_FLOAT_EQ(walker_->lookRotation().y, 90.0f);
  EXPECT_LT(Quat::angle(scene().find("Walker/Look")->transform().localRotation(), Quat::euler(0, 90, 0)), 0.01f);
  EXPECT_EQ(body_->rotation(), Quat::identity());  // only the pivot turns
  hold(Key::W);
  for (int i = 0; i < 20; ++i) step();
  EXPECT_NEAR(body_->velocity().x, 8.0f, 0.05f);  // forward is now +x, at Velocity
  EXPECT_NEAR(body_->velocity().z, 0.0f, 0.05f);
}

// PlayerControllerRigidbody1 on a desktop map: input from PlatformManager.
class TurningBodyTest : public WalkersTest {
 protected:
  TurningBodyTest() {
    build(R"({"objects": [{"name": "Services", "components": [
      {"type": "ScriptHelper", "fields": {"platform_manager": "Services"}},
      {"type": "PlatformManager", "fields": {"control": 0}}]}]})");
    body_ = capsuleBody(scene(), "Walker", {0, 0.98f, 0});
    walker_ = body_->gameObject().addComponent<PlayerControllerRigidbody1>();
    walker_->camera.reset(scene().find("Walker/Look"));
    walker_->smooth_time = 1000;  // body and camera reach the look at once
    frames(1, 0.001f);
    input().setCursorLocked(true);  // as the map's GameManager keeps it while no menu is open
    frames(2, 0.001f);
  }
  Rigidbody* body_ = nullptr;
  PlayerControllerRigidbody1* walker_ = nullptr;
};

TEST_F(TurningBodyTest, APartialAxisReadingWalksAtFullSpeed) {
  hold(Key::W);
  frames(1, 0.001f);  // the smoothed axis has barely moved
  step();
  // The target is the full 5 m/s, approached by GroundControl a step.
  EXPECT_NEAR(body_->velocity().z, 1.0f, 1e-3f);
  for (int i = 0; i < 10; ++i) step();
  EXPECT_NEAR(body_->velocity().z, 5.0f, 0.1f);  // the floor's friction takes a little
}

TEST_F(TurningBodyTest, TheBodyTakesTheYawAndTheCameraOnlyThePitch) {
  input().mouseMotion({400, -200});
  frames(1, 0.001f);
  const Vec3 look = walker_->lookRotation();
  ASSERT_GT(look.y, 10.0f);
  ASSERT_GT(look.x, 5.0f);
  step();  // the move-rotation lands at the physics step
  EXPECT_LT(Quat::angle(body_->rotation(), Quat::euler(0, look.y, 0)), 0.05f);
  EXPECT_LT(Quat::angle(scene().find("Walker/Look")->transform().localRotation(), Quat::euler(look.x, 0, 0)), 0.05f);

  // Walking goes along the body's own forward, flying along the camera's.
  hold(Key::W);
  for (int i = 0; i < 15; ++i) step();
  const Vec3 v = body_->velocity();
  EXPECT_NEAR(std::atan2(v.x, v.z) * kRadToDeg, look.y, 0.5f);
  walker_->Fly();
  EXPECT_FALSE(body_->gameObject().getComponent<CapsuleCollider>()->isTrigger());  // stays solid
  body_->setPosition({0, 10, 0});  // clear of the floor
  step();
  const Vec3 f = body_->velocity();
  EXPECT_NEAR(f.length(), 5.0f * walker_->fly_speed, 1e-3f);  // fly_speed is a factor on the walk
  EXPECT_LT(f.y, 0.0f);  // pitched down: it dives
}

// On a desktop map a free cursor belongs to an open menu: the walkers that
// read the mouse themselves leave the view alone until it is locked again.
TEST_F(TurningBodyTest, AFreeCursorOnTheDesktopTurnsNeitherWalker) {
  Rigidbody* body = capsuleBody(scene(), "Other", {5, 0.95f, 0});
  auto* walker = body->gameObject().addComponent<GravityFPSWalker>();
  input().setCursorLocked(false);  // a menu opens
  frames(1, 0.001f);
  input().mouseMotion({900, 0});
  frames(1, 0.001f);
  EXPECT_EQ(walker->lookRotation().y, 0.0f);
  EXPECT_EQ(walker_->lookRotation().y, 0.0f);  // nor the body that turns with the view

  input().setCursorLocked(true);
  frames(2, 0.001f);  // locking drops the motion of the frame that locks and of the next
  input().mouseMotion({900, 0});
  frames(1, 0.001f);
  EXPECT_FLOAT_EQ(walker->lookRotation().y, 90.0f);
}

}  // namespace
}  // namespace bw::test

// The chase camera rig: how it follows a target's position, heading and roll,
// when a fast spin stops it turning, and when it does not move at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/RenderPose.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/GameTestFixture.h"
#include "vehicles/CarCamera.h"

namespace bw::test {
namespace {

class CarCameraTest : public GameTest {
 protected:
  CarCameraTest() {
    rig_ = scene().createObject("Rig")->addComponent<CarCamera>();
    target_ = scene().createObject("Seat");
    target_->transform().setPosition({10, 0, 0});
  }
  static float yawOf(const Transform& t) {
    const Vec3 f = t.forward();
    return std::atan2(f.x, f.z) * 57.29578f;
  }
  // `steps` follow steps of `dt`, the target turning `turn` degrees of heading each step.
  void follow(int steps, float dt, float turn = 0) {
    for (int i = 0; i < steps; ++i) {
      target_->transform().setRotation(Quat::euler(0, turn, 0) * target_->transform().rotation());
      rig_->FollowTarget(dt);
    }
  }

  CarCamera* rig_;
  GameObject* target_;
};

TEST_F(CarCameraTest, MovesTowardTheTargetByTheFollowRateEachStep) {
  rig_->SetTarget(target_);
  rig_->FollowTarget(0.1f);
  EXPECT_NEAR(rig_->transform().position().x, 3.0f, 1e-4f);  // 3/s x 0.1 s of the 10 m
  rig_->m_MoveSpeed = 50;                                      // a factor beyond 1 stops at the target
  rig_->FollowTarget(0.1f);
  EXPECT_NEAR(rig_->transform().position().x, 10.0f, 1e-4f);
}

TEST_F(CarCameraTest, ZeroStepOrNoTargetLeavesTheRigWhereItIs) {
  struct Case {
    const char* name;
    float dt;
    bool target;
  } cases[] = {{"zero step", 0.0f, true}, {"negative step", -0.02f, true}, {"no target", 0.02f, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    rig_->transform().setPositionAndRotation({0, 0, 0}, Quat::identity());
    rig_->m_Target.reset(k.target ? target_ : nullptr);
    target_->transform().setRotation(Quat::euler(0, 90, 0));
    rig_->m_LastFlatAngle = 0;
    rig_->m_CurrentTurnAmount = 0.5f;
    for (int i = 0; i < 50; ++i) rig_->FollowTarget(k.dt);
    EXPECT_EQ(rig_->transform().position(), Vec3{});
    EXPECT_NEAR(yawOf(rig_->transform()), 0.0f, 1e-4f);
    // Nor does its smoothing state move.
    EXPECT_EQ(rig_->m_LastFlatAngle, 0.0f);
    EXPECT_EQ(rig_->m_CurrentTurnAmount, 0.5f);
  }
}

TEST_F(CarCameraTest, AFastSpinStopsTheTurnUnlessTheSpinLimitIsOff) {
  // The target spins at 500 deg/s; the rig's heading is read after 1 s.
  struct Case {
    float limit;
    bool turns;
  } cases[] = {{90, false}, {0, true}, {-5, true}, {1000, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.limit);
    rig_->transform().setPositionAndRotation({}, Quat::identity());
    target_->transform().setRotation(Quat::identity());
    rig_->m_SpinTurnLimit = k.limit;
    rig_->m_CurrentTurnAmount = 1;
    rig_->m_TurnSpeedVelocityChange = 0;
    rig_->m_LastFlatAngle = 0;
    rig_->m_TurnSpeed = 5;
    rig_->SetTarget(target_);
    float turned = 0;
    float last = 0;
    for (int i = 0; i < 50; ++i) {
      follow(1, 0.02f, 10);
      const float yaw = yawOf(rig_->transform());
      turned += std::fabs(deltaAngle(last, yaw));
      last = yaw;
    }
    if (k.turns)
      EXPECT_GT(turned, 90.0f);
    else
      EXPECT_LT(turned, 30.0f);
  }
}

TEST_F(CarCameraTest, TurningComesBackOnceTheSpinSlowsBelowThreeQuartersOfTheLimit) {
  rig_->SetTarget(target_);
  follow(50, 0.02f, 10);  // 500 deg/s
  EXPECT_LT(rig_->m_CurrentTurnAmount, 0.05f);
  follow(50, 0.02f, 1.6f);  // 80 deg/s: between 75 % and the limit, partly
  EXPECT_LT(rig_->m_CurrentTurnAmount, 0.7f);
  const float partly = rig_->m_CurrentTurnAmount;
  follow(10, 0.02f, 1.0f);  // 50 deg/s: turning comes back, but gently
  EXPECT_GT(rig_->m_CurrentTurnAmount, partly);
  EXPECT_LT(rig_->m_CurrentTurnAmount - partly, 0.25f);
  follow(150, 0.02f, 1.0f);  // full turning again
  EXPECT_GT(rig_->m_CurrentTurnAmount, 0.95f);
}

TEST_F(CarCameraTest, TheRigRollsWithTheTargetOnlyWithAPositiveRollSpeed) {
  for (float roll : {0.2f, 0.0f, -1.0f}) {
    SCOPED_TRACE(roll);
    rig_->transform().setPositionAndRotation({}, Quat::identity());
    rig_->m_RollUp = Vec3{0.5f, 0.8f, 0}.normalized();  // rolled by an earlier drive
    rig_->m_RollSpeed = roll;
    rig_->m_SpinTurnLimit = 0;
    rig_->m_TurnSpeed = 10;
    target_->transform().setRotation(Quat::euler(0, 0, 40));  // banked 40 deg
    rig_->SetTarget(target_);
    follow(500, 0.02f);  // 10 s
    const float sideways = rig_->transform().up().x;
    if (roll > 0)
      EXPECT_GT(std::fabs(sideways), 0.3f);
    else
      EXPECT_NEAR(sideways, 0.0f, 1e-3f);
  }
}

TEST_F(CarCameraTest, VelocityModeAimsAlongTheBodysVelocityAboveTheLowerLimit) {
  auto* body = target_->addComponent<Rigidbody>();
  rig_->SetTarget(target_);
  rig_->SetTarget(nullptr);
  EXPECT_EQ(rig_->targetBody(), body) << "clearing the target keeps the body";
  rig_->SetTarget(target_);
  rig_->m_FollowVelocity = true;
  rig_->m_TurnSpeed = 10;
  body->setVelocity({5, 0, 0});  // the seat faces +z, the car slides toward +x
  follow(300, 0.02f);
  EXPECT_NEAR(yawOf(rig_->transform()), 90.0f, 2.0f);
  EXPECT_NEAR(rig_->m_CurrentTurnAmount, 1.0f, 0.01f);
}

// The rig runs once a frame, behind the car where the car is drawn: at 60
// frames a second over 50 physics steps a second, a rig that followed the
// step poses saw the car jump by a step's travel against it five or six
// times a second. A car gliding at 15 m/s now keeps its place in the view.
class CarCameraFrames : public CarCameraTest {
 protected:
  CarCameraFrames() { engine_.addSystem(&physics_); }
  PhysicsSystem physics_;
};

TEST_F(CarCameraFrames, TheCarKeepsItsPlaceInTheViewBetweenPhysicsSteps) {
  build(R"({"objects": [
    {"name": "Car", "components": [
      {"type": "Rigidbody", "fields": {"mass": 900, "interpolation": true, "use_gravity": false, "drag": 0}},
      {"type": "BoxCollider", "fields": {"size": [1.6, 1, 3.8]}}]},
    {"name": "Chase", "components": [{"type": "CarCamera", "fields": {"m_MoveSpeed": 3, "m_TurnSpeed": 2}}],
     "children": [{"name": "Camera", "position": [0, 2.2, -6], "euler": [12, 0, 0],
                   "components": [{"type": "Camera"}]}]}]})");
  GameObject& car = find("Car");
  GameObject& eye = find("Chase/Camera");
  comp<CarCamera>("Chase").SetTarget(&car);
  frames(1);
  car.getComponent<Rigidbody>()->setVelocity({0, 0, 15});
  frames(180);  // the rig settles at its follow lag
  float nearest = 1e9f, farthest = -1e9f;
  for (int i = 0; i < 60; ++i) {
    frames(1);
    Vec3 drawn;
    Quat turn;
    renderPoseOf(car, drawn, turn);
    // How far ahead of the eye the car is drawn, along the view.
    const float ahead = Vec3::dot(drawn - eye.transform().position(), eye.transform().forward());
    nearest = std::min(nearest, ahead);
    farthest = std::max(farthest, ahead);
  }
  EXPECT_GT(car.transform().position().z, 40.0f) << "the car glides on";
  EXPECT_GT(nearest, 5.0f) << "the car is ahead of the eye";
  EXPECT_LT(farthest - nearest, 0.02f) << "the car drawn " << nearest << " to " << farthest << " m ahead";
}

}  // namespace
}  // namespace bw::test

#include <cmath>

#include "PhysicsFixture.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/HingeJoint.h"

namespace bw::physics_test {

TEST_F(PhysicsTest, FixedJointToTheWorldHolds) {
  GameObject* lamp = box("Lamp", {0, 5, 0}, {1, 1, 1}, dynamic(10));
  auto* joint = lamp->addComponent<FixedJoint>();
  frames(100);
  EXPECT_TRUE(joint->isConnected());
  EXPECT_TRUE(near(lamp->transform().position(), {0, 5, 0}, 0.01f));
  EXPECT_LT(Quat::angle(Quat::identity(), lamp->transform().rotation()), 1.0f);
  // Pushed hard, it still holds.
  lamp->getComponent<Rigidbody>()->addForce({0, 0, 50}, ForceMode::Impulse);
  frames(50);
  EXPECT_TRUE(near(lamp->transform().position(), {0, 5, 0}, 0.02f));
}

TEST_F(PhysicsTest, FixedJointCarriesTheGroupAndFollowsItsConnectedBody) {
  // A hover ball: a child with its own body, tied to the root's body.
  GameObject* root = box("Root", {0, 5, 0}, {1, 1, 1}, dynamic(1));
  GameObject* ball = object("HoverBall", {0, 6, 0}, root);
  ball->addComponent<SphereCollider>(0.25f);
  auto* ballBody = ball->addComponent<Rigidbody>(floating(10));
  auto* joint = ball->addComponent<FixedJoint>();
  joint->setConnectedBody(root->getComponent<Rigidbody>());
  frames(5);
  // The ball holds itself up; the joint drags the group along.
  for (int i = 0; i < 50; ++i) {
    Vec3 v = ballBody->velocity();
    ballBody->setVelocity({v.x, 1.0f, v.z});
    frames(1);
  }
  EXPECT_GT(root->transform().position().y, 5.3f);
  EXPECT_NEAR(ball->transform().position().y - root->transform().position().y, 1.0f, 0.05f);
  // Connected to nothing (its body welded away): tied to the world where it is.
  Vec3 here = ball->transform().position();
  scene().destroy(root->getComponent<Rigidbody>());
  frames(30);
  EXPECT_TRUE(near(ball->transform().position(), here, 0.05f));
}

TEST_F(PhysicsTest, HingeTurnsAboutItsAxisWithinItsLimits) {
  // A door hinged to the world along its left edge (the y axis).
  GameObject* door = box("Door", {0.5f, 1, 0}, {1, 2, 0.1f}, floating(2));
  auto* hinge = door->addComponent<HingeJoint>();
  hinge->setAnchor({-0.5f, 0, 0});
  hinge->setAxis({0, 1, 0});
  hinge->setUseLimits(true);
  hinge->setLimits(-30, 30);
  frames(1);
  // Shoved at its free edge.
  door->getComponent<Rigidbody>()->addForceAtPosition({0, 0, 3}, {1, 1, 0}, ForceMode::Impulse);
  float widest = 0;
  for (int i = 0; i < 100; ++i) {
    frames(1);
    widest = std::max(widest, std::fabs(hinge->angle()));
    // The hinge edge stays put.
    Vec3 edge = door->transform().transformPoint({-0.5f, 0, 0});
    ASSERT_TRUE(near(edge, {0, 1, 0}, 0.02f)) << "step " << i;
  }
  EXPECT_GT(widest, 20.0f);
  EXPECT_LT(widest, 33.0f);
}

TEST_F(PhysicsTest, CharacterJointKeepsARagdollLimbOnItsSocket) {
  GameObject* torso = box("Torso", {0, 5, 0}, {0.6f, 1, 0.3f}, dynamic(10));
  torso->addComponent<FixedJoint>();  // pinned to the world
  GameObject* arm = box("Arm", {0.8f, 5.4f, 0}, {1, 0.2f, 0.2f}, dynamic(2));
  auto* shoulder = arm->addComponent<CharacterJoint>();
  shoulder->setAnchor({-0.5f, 0, 0});
  shoulder->setAxis({1, 0, 0});
  shoulder->setConnectedBody(torso->getComponent<Rigidbody>());
  shoulder->setSwingLimits(45, 45);
  frames(150);
  // The arm droops under gravity but stays on its shoulder, within its swing.
  Vec3 socket = arm->transform().transformPoint({-0.5f, 0, 0});
  EXPECT_TRUE(near(socket, {0.3f, 5.4f, 0}, 0.03f));
  Vec3 along = arm->transform().right();
  float swing = Vec3::angle(along, {1, 0, 0});
  EXPECT_GT(swing, 20.0f);
  EXPECT_LT(swing, 50.0f);
}

TEST_F(PhysicsTest, BreakableJointBreaksUnderLoadAndIsRemoved) {
  GameObject* crate = box("Crate", {0, 5, 0}, {1, 1, 1}, dynamic(10));
  auto* joint = crate->addComponent<FixedJoint>();
  joint->setBreakForce(50);  // less than the crate's weight
  LogCapture log;
  frames(10);
  EXPECT_EQ(crate->getComponent<FixedJoint>(), nullptr);
  EXPECT_TRUE(log.contains("broke"));
  EXPECT_LT(crate->transform().position().y, 4.9f);
}

}  // namespace bw::physics_test

namespace bw::physics_test {

// Twist limits need not be symmetric (a knee bends one way): a limb spun
// either way about the twist axis stops at the limit on that side. The twist
// is the joint body's turn about `axis` from its pose at anchoring,
// right-handed as Quat::angleAxis turns.
TEST_F(PhysicsTest, CharacterJointTwistStopsAtTheLimitOnEachSide) {
  struct Case {
    const char* name;
    float spin;     // deg/s about +x
    float farthest; // the limit on that side, degrees
  };
  const Case cases[] = {
      {"toward the high limit", 200, 60},
      {"toward the low limit", -200, -20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* shin = box("Shin", {0, 5, 0}, {0.2f, 1, 0.2f}, floating(2));
    auto* knee = shin->addComponent<CharacterJoint>();
    knee->setAxis({1, 0, 0});
    knee->setSwingAxis({0, 1, 0});
    knee->setTwistLimits(-20, 60);
    knee->setSwingLimits(5, 5);
    frames(1);
    shin->getComponent<Rigidbody>()->setAngularVelocity({c.spin, 0, 0});
    // The signed turn about x from the pose at anchoring (identity); it may
    // bounce off the limit, but never passes either one.
    float lowest = 0, highest = 0;
    for (int i = 0; i < 75; ++i) {
      frames(1);
      Quat q = shin->transform().rotation();
      float twist = 2.0f * std::atan2(q.x, q.w) * kRadToDeg;
      if (twist > 180) twist -= 360;
      if (twist < -180) twist += 360;
      lowest = std::min(lowest, twist);
      highest = std::max(highest, twist);
    }
    EXPECT_NEAR(c.spin > 0 ? highest : lowest, c.farthest, 6.0f);
    EXPECT_GT(lowest, -26.0f);
    EXPECT_LT(highest, 66.0f);
    EXPECT_GT(Quat::angleAxis(90, {1, 0, 0}).x, 0.0f) << "angleAxis turns right-handed about +x";
    scene().destroy(shin);
    frames(1);
  }
}

}  // namespace bw::physics_test

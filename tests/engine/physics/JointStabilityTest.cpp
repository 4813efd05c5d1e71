// Joints that must stay stiff where a plain solver lets them sag or fly
// apart: very different masses on the two sides, long chains, and joints
// that cannot be satisfied at all.
#include <cmath>
#include <vector>

#include "PhysicsFixture.h"
#include "engine/log/Log.h"
#include "engine/physics/BallJoint.h"
#include "engine/physics/CylinderCollider.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/HingeJoint.h"

namespace bw::physics_test {

namespace {
float largestSeparation(const std::vector<Joint*>& joints) {
  float most = 0;
  for (Joint* j : joints) most = std::max(most, j->separation());
  return most;
}
}  // namespace

// A heavy body hanging from a light one: the joint between them holds as
// stiff as between equals. Cases: the heavy crate on a 1 kg link, the link
// hinged or ball-jointed to the world.
TEST_F(PhysicsTest, HeavyCrateHangingFromALightLinkStaysStiff) {
  for (bool hinged : {false, true}) {
    SCOPED_TRACE(hinged ? "hinged link" : "ball-jointed link");
    GameObject* link = box("Link", {0, 9.5f, 0}, {0.2f, 1, 0.2f}, dynamic(1));
    Joint* top = hinged ? static_cast<Joint*>(link->addComponent<HingeJoint>())
                        : static_cast<Joint*>(link->addComponent<BallJoint>());
    top->setAnchor({0, 0.5f, 0});
    GameObject* crate = box("Crate", {0, 8.5f, 0}, {1, 1, 1}, dynamic(100));
    auto* hook = crate->addComponent<BallJoint>();
    hook->setAnchor({0, 0.5f, 0});
    hook->setConnectedBody(link->getComponent<Rigidbody>());
    std::vector<Joint*> joints{top, hook};
    frames(1);
    // Swung by a shove, then left to hang.
    crate->getComponent<Rigidbody>()->addForce({0, 0, 300}, ForceMode::Impulse);
    float worst = 0;
    for (int i = 0; i < 300; ++i) {
      frames(1);
      worst = std::max(worst, largestSeparation(joints));
    }
    EXPECT_LT(worst, 0.015f);
    EXPECT_LT(largestSeparation(joints), 0.002f);
    EXPECT_LT((crate->transform().position() - Vec3{0, 10, 0}).length(), 1.52f) << "no farther than its full reach";
    scene().destroy(link);
    scene().destroy(crate);
    frames(1);
  }
}

// A light part joined to a heavy one is weighed heavier inside the solver;
// the pair still moves as what acts on it says. Cases: a 101 N push on the
// 1 kg part of a floating pair (a thruster on a light wheel, a balloon on a
// crate) moves the 101 kg pair at 1 m/s² and no faster; the pair falling
// freely falls at g.
TEST_F(PhysicsTest, AJoinedLightPartKeepsItsOwnForcesAndWeight) {
  struct Case {
    const char* name;
    bool falling;
  };
  for (const Case& c : {Case{"pushed while floating", false}, Case{"falling freely", true}}) {
    SCOPED_TRACE(c.name);
    GameObject* heavy = box("Heavy", {0, 50, 0}, {1, 1, 1}, c.falling ? dynamic(100) : floating(100));
    // Beside the heavy one, along the push, so that the push turns nothing.
    GameObject* light = box("Light", {0.7f, 50, 0}, {0.2f, 0.2f, 0.2f}, c.falling ? dynamic(1) : floating(1));
    auto* joint = light->addComponent<BallJoint>();
    joint->setAnchor({-0.2f, 0, 0});
    joint->setConnectedBody(heavy->getComponent<Rigidbody>());
    frames(1);
    const Vec3 start = heavy->transform().position();
    const Vec3 v0 = heavy->getComponent<Rigidbody>()->velocity();
    const int stepsTaken = 50;  // 1 s
    for (int i = 0; i < stepsTaken; ++i) {
      if (!c.falling) light->getComponent<Rigidbody>()->addForce({101, 0, 0});
      frames(1);
    }
    const Vec3 v = heavy->getComponent<Rigidbody>()->velocity() - v0;
    if (c.falling) {
      EXPECT_NEAR(v.y, -9.81f * stepsTaken * 0.02f, 0.1f) << "a joined build falls as a stone does";
    } else {
      // Within 10 %: the light part weighing heavier in the solver gives the
      // pair about 9 % more inertia (101 N over 110 kg there).
      EXPECT_NEAR(v.x, 1.0f, 0.1f) << "101 N on 101 kg for 1 s";
      EXPECT_NEAR(light->getComponent<Rigidbody>()->velocity().x, v.x, 0.05f) << "the pair moves as one";
    }
    EXPECT_GT((heavy->transform().position() - start).length(), 0.3f);
    scene().destroy(heavy);
    scene().destroy(light);
    frames(1);
  }
}

// A 10 kg plate on four 0.5 kg motor wheels, driving over the ground and
// braked hard: every axle stays put in the plate and each wheel's axis stays
// along the plate's.
TEST_F(PhysicsTest, HeavyPlateOnLightWheelsKeepsItsAxles) {
  ground();
  GameObject* plate = box("Plate", {0, 0.6f, 0}, {2, 0.1f, 1.2f}, dynamic(10));
  std::vector<Joint*> axles;
  std::vector<GameObject*> wheels;
  for (float x : {-0.8f, 0.8f})
    for (float z : {-0.75f, 0.75f}) {
      GameObject* wheel = object("Wheel", {x, 0.4f, z});
      wheel->addComponent<CylinderCollider>(0.4f, 0.2f, 2);
      wheel->addComponent<Rigidbody>(dynamic(0.5f));
      auto* axle = wheel->addComponent<HingeJoint>();
      axle->setAxis({0, 0, 1});
      axle->setConnectedBody(plate->getComponent<Rigidbody>());
      axle->setUseMotor(true);
      axle->setMotorTorque(20);
      axle->setMotorSpeed(-360);  // rolls towards +x
      axles.push_back(axle);
      wheels.push_back(wheel);
    }
  float worst = 0, tilt = 0;
  auto watch = [&](int n) {
    for (int i = 0; i < n; ++i) {
      frames(1);
      worst = std::max(worst, largestSeparation(axles));
      for (GameObject* w : wheels)
        tilt = std::max(tilt, Vec3::angle(w->transform().transformDirection({0, 0, 1}),
                                          plate->transform().transformDirection({0, 0, 1})));
    }
  };
  watch(150);
  EXPECT_GT(plate->transform().position().x, 3.0f) << "it drove";
  for (Joint* a : axles) static_cast<HingeJoint*>(a)->setMotorSpeed(0);  // the motors brake
  watch(100);
  EXPECT_LT(worst, 0.01f);
  EXPECT_LT(tilt, 1.0f);
}

// Fifty ball-jointed 1 kg links hold a 100 kg weight, left hanging or shoved
// to swing: after a minute no joint has given way, none is open by a
// centimetre and a half and nothing in it moves. (Bare Bullet's chain
// stretches by metres hanging still and flies apart swinging.)
TEST_F(PhysicsTest, LongChainHoldingAHeavyWeightDoesNotDriftOrExplode) {
  for (bool shoved : {false, true}) {
    SCOPED_TRACE(shoved ? "swinging" : "hanging still");
    const int links = 50;
    const float pitch = 0.5f;
    std::vector<Joint*> joints;
    std::vector<GameObject*> made;
    Rigidbody* above = nullptr;
    Vec3 top{0, 40, 0};
    for (int i = 0; i < links; ++i) {
      GameObject* link = box("Link", top - Vec3{0, pitch * (i + 0.5f), 0}, {0.2f, pitch * 0.9f, 0.2f}, dynamic(1));
      auto* ball = link->addComponent<BallJoint>();
      ball->setAnchor({0, pitch * 0.5f, 0});
      if (above) ball->setConnectedBody(above);
      joints.push_back(ball);
      made.push_back(link);
      above = link->getComponent<Rigidbody>();
    }
    GameObject* weight = box("Weight", top - Vec3{0, pitch * links + 0.5f, 0}, {1, 1, 1}, dynamic(100));
    made.push_back(weight);
    auto* hook = weight->addComponent<BallJoint>();
    hook->setAnchor({0, 0.5f, 0});
    hook->setConnectedBody(above);
    joints.push_back(hook);
    frames(1);
    if (shoved) weight->getComponent<Rigidbody>()->addForce({30, 0, 0}, ForceMode::Impulse);
    float worst = 0, fastest = 0, widest = 0;
    for (int i = 0; i < 3000; ++i) {
      frames(1);
      ASSERT_EQ(world().stats().joints, links + 1) << "a joint gave way at step " << i;
      worst = std::max(worst, largestSeparation(joints));
      fastest = std::max(fastest, weight->getComponent<Rigidbody>()->velocity().length());
      widest = std::max(widest, std::fabs(weight->transform().position().x));
    }
    float reach = (top - weight->transform().position()).length();
    EXPECT_LT(largestSeparation(joints), 0.015f);
    EXPECT_LT(worst, 0.02f);
    EXPECT_LT(fastest, 1.0f);
    EXPECT_NEAR(reach, pitch * links + 0.5f, 0.3f);
    EXPECT_LT(weight->getComponent<Rigidbody>()->velocity().length(), 0.05f);
    if (shoved) EXPECT_GT(widest, 0.05f) << "it swung";
    for (GameObject* o : made) scene().destroy(o);
    frames(1);
  }
}

// Two crates each welded to the world 3 m apart, tied by a ball joint at a
// point between them: it cannot hold. It gives way (heard, like any break)
// within a moment, and neither crate is flung.
TEST_F(PhysicsTest, AJointThatCannotBeSatisfiedBreaksRatherThanFlingsItsBodies) {
  GameObject* left = box("Left", {-1.5f, 5, 0}, {1, 1, 1}, dynamic(10));
  GameObject* right = box("Right", {1.5f, 5, 0}, {1, 1, 1}, dynamic(10));
  left->addComponent<FixedJoint>();
  right->addComponent<FixedJoint>();
  auto* tie = right->addComponent<BallJoint>();
  tie->setConnectedBody(left->getComponent<Rigidbody>());
  tie->setConnectedAnchor({0.5f, 0, 0});  // on the left crate's face, 2 m from the right crate's centre
  int heard = 0;
  tie->broke.addListener([&] { ++heard; });
  LogCapture log;
  float fastest = 0;
  for (int i = 0; i < 50; ++i) {
    frames(1);
    for (GameObject* o : {left, right}) fastest = std::max(fastest, o->getComponent<Rigidbody>()->velocity().length());
  }
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(right->getComponent<BallJoint>(), nullptr);
  EXPECT_TRUE(log.contains("could not hold"));
  EXPECT_LT(fastest, 3.0f);
  EXPECT_TRUE(near(left->transform().position(), {-1.5f, 5, 0}, 0.3f));
  EXPECT_TRUE(near(right->transform().position(), {1.5f, 5, 0}, 0.3f));
  // A crate tied to a pinned one and moved 5 m away by the game: the tie
  // gives way before the step rather than yank the crate back at 50 m/s.
  GameObject* post = box("Post", {10, 5, 0}, {1, 1, 1}, dynamic(10));
  post->addComponent<FixedJoint>();
  GameObject* cart = box("Cart", {11.5f, 5, 0}, {1, 1, 1}, dynamic(10));
  auto* link = cart->addComponent<BallJoint>();
  link->setAnchor({-0.75f, 0, 0});
  link->setConnectedBody(post->getComponent<Rigidbody>());
  int linkHeard = 0;
  link->broke.addListener([&] { ++linkHeard; });
  frames(5);
  ASSERT_TRUE(link->isConnected());
  cart->transform().setPosition({16.5f, 5, 0});
  frames(1);
  EXPECT_EQ(linkHeard, 1);
  EXPECT_EQ(cart->getComponent<BallJoint>(), nullptr);
  EXPECT_LT(cart->getComponent<Rigidbody>()->velocity().length(), 1.0f);
  EXPECT_NEAR(cart->transform().position().x, 16.5f, 0.05f);
  // A joint merely strained (a shove) holds.
  GameObject* lamp = box("Lamp", {5, 5, 0}, {0.5f, 0.5f, 0.5f}, dynamic(5));
  auto* hang = lamp->addComponent<BallJoint>();
  hang->setAnchor({0, 1, 0});
  lamp->getComponent<Rigidbody>()->addForce({0, 0, 40}, ForceMode::Impulse);
  frames(100);
  EXPECT_NE(lamp->getComponent<BallJoint>(), nullptr);
}


}  // namespace bw::physics_test

// Ropes, springs, sliders, ball joints and motors, each measured against what
// the mechanics says they should do.
#include <cmath>
#include <vector>

#include "PhysicsFixture.h"
#include "engine/log/Log.h"
#include "engine/app/SceneDump.h"
#include "engine/physics/BallJoint.h"
#include "engine/physics/CylinderCollider.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/RopeJoint.h"
#include "engine/physics/SliderJoint.h"
#include "engine/physics/SpringJoint.h"

namespace bw::physics_test {

// A crate on a 3 m rope from a point in the world, let go 20° out: it swings
// with the period of a simple pendulum (small swing, nearly a point mass)
// and the rope never stretches by 1 %.
TEST_F(PhysicsTest, RopePendulumSwingsWithItsPeriodAndDoesNotStretch) {
  const float L = 3.0f;
  const float out = 20.0f * kDegToRad;
  Vec3 pivot{0, 10, 0};
  Vec3 start = pivot + Vec3{L * std::sin(out), -L * std::cos(out), 0};
  GameObject* crate = box("Crate", start, {0.1f, 0.1f, 0.1f}, dynamic(20));
  auto* rope = crate->addComponent<RopeJoint>();
  rope->setConnectedAnchor(pivot);
  rope->setMaxLength(L);
  const float dt = 0.02f;
  frames(1, dt);
  ASSERT_TRUE(rope->isConnected());
  // Times the swing crosses x = 0 going the same way.
  std::vector<float> crossings;
  float prevX = crate->transform().position().x;
  float longest = 0;
  for (int i = 1; i < 1000; ++i) {
    frames(1, dt);
    float x = crate->transform().position().x;
    if (prevX > 0 && x <= 0) crossings.push_back((i - x / (x - prevX)) * dt);
    prevX = x;
    longest = std::max(longest, (crate->transform().position() - pivot).length());
  }
  ASSERT_GE(crossings.size(), 4u);
  float period = (crossings.back() - crossings.front()) / float(crossings.size() - 1);
  // The finite swing lengthens the period by about (1 + θ²/16).
  float expected = 2.0f * kPi * std::sqrt(L / 9.81f);
  EXPECT_NEAR(period, expected, 0.05f * expected);
  EXPECT_LT(longest, L * 1.01f);
  EXPECT_GT(longest, L * 0.99f);
  EXPECT_LT(rope->separation(), 0.03f);
}

// A rope shorter than the distance pulls nothing: a crate on a slack rope
// falls as its twin without one, until the rope goes taut; then it hangs at
// the rope's length. Reeled in while running (a winch), it lifts the crate.
TEST_F(PhysicsTest, SlackRopePullsNothingUntilTautAndReelsIn) {
  Vec3 pivot{0, 20, 0};
  GameObject* crate = box("Crate", {0, 18, 0}, {0.5f, 0.5f, 0.5f}, dynamic(10));
  GameObject* twin = box("Twin", {5, 18, 0}, {0.5f, 0.5f, 0.5f}, dynamic(10));
  auto* rope = crate->addComponent<RopeJoint>();
  rope->setConnectedAnchor(pivot);
  rope->setMaxLength(6.0f);
  frames(1);
  ASSERT_TRUE(rope->isConnected());
  EXPECT_FALSE(rope->isTaut());
  // 4 m of slack: free fall for sqrt(2·4/g) = 0.9 s.
  for (int i = 0; i < 40; ++i) {
    frames(1);
    ASSERT_NEAR(crate->transform().position().y, twin->transform().position().y, 1e-4f) << "step " << i;
    ASSERT_NEAR(crate->getComponent<Rigidbody>()->velocity().y, twin->getComponent<Rigidbody>()->velocity().y, 1e-4f);
  }
  frames(200);
  EXPECT_TRUE(rope->isTaut());
  EXPECT_NEAR(rope->length(), 6.0f, 0.01f);
  // The two ends in the world, as a drawn rope takes them.
  EXPECT_TRUE(near(rope->connectedWorldAnchor(), pivot, 1e-5f));
  EXPECT_TRUE(near(rope->worldAnchor(), crate->transform().position(), 1e-5f));
  EXPECT_NEAR(crate->transform().position().y, 14.0f, 0.01f);
  // Reeled in at 1 m/s to 3 m.
  for (int i = 0; i < 150; ++i) {
    rope->setMaxLength(std::max(3.0f, rope->maxLength() - 0.02f));
    frames(1);
    ASSERT_LT(rope->length(), rope->maxLength() + 0.03f) << "step " << i;
  }
  frames(100);
  EXPECT_NEAR(rope->length(), 3.0f, 0.01f);
  EXPECT_NEAR(crate->transform().position().y, 17.0f, 0.01f);
  EXPECT_NEAR(rope->maxLength(), 3.0f, 1e-4f);
}

// A wheel on a motor axle against a load: within the motor's torque it turns
// at the set speed; past it the load wins.
TEST_F(PhysicsTest, HingeMotorTurnsAWheelAtItsSpeedAgainstALoadWithinItsTorque) {
  struct Case {
    const char* name;
    float speed;   // deg/s
    float torque;  // N·m, the motor's most
    float load;    // N·m against the turning
    bool holds;
  };
  const Case cases[] = {
      {"no load", 180, 50, 0, true},
      {"a load within the torque", 180, 50, 30, true},
      {"backwards under load", -360, 50, 30, true},
      {"a load past the torque", 180, 50, 80, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* wheel = object("Wheel", {0, 3, 0});
    wheel->addComponent<CylinderCollider>(0.5f, 0.3f, 0);
    auto* body = wheel->addComponent<Rigidbody>(floating(20));
    auto* axle = wheel->addComponent<HingeJoint>();
    axle->setAxis({1, 0, 0});
    axle->setUseMotor(true);
    axle->setMotorTorque(c.torque);
    axle->setMotorSpeed(c.speed);
    frames(1);
    // The load: a couple about x against the turning, 2 F r.
    float sign = c.speed > 0 ? 1.0f : -1.0f;
    auto pushBack = [&] {
      Vec3 centre = wheel->transform().position();
      float f = c.load;  // at 0.5 m either side: 2 F r = the load
      body->addForceAtPosition({0, 0, -sign * f}, centre + Vec3{0, 0.5f, 0});
      body->addForceAtPosition({0, 0, sign * f}, centre + Vec3{0, -0.5f, 0});
    };
    for (int i = 0; i < 100; ++i) {
      pushBack();
      frames(1);
    }
    if (c.holds) {
      EXPECT_NEAR(axle->speed(), c.speed, 0.02f * std::fabs(c.speed));
      // Right-handed about the world's x axis, as the joint's own axis.
      EXPECT_NEAR(body->angularVelocity().x, c.speed, 0.02f * std::fabs(c.speed));
    } else {
      EXPECT_LT(axle->speed() * sign, 0.0f) << "the load turns it back";
    }
    EXPECT_TRUE(near(wheel->transform().position(), {0, 3, 0}, 0.01f));
    scene().destroy(wheel);
    frames(1);
  }
}

// A slider's limits hold, and its motor drives it from one to the other at
// its speed; it never turns or leaves its line.
TEST_F(PhysicsTest, SliderMotorDrivesBetweenItsLimitsAndTheLimitsHold) {
  GameObject* ram = box("Ram", {0, 2, 0}, {0.5f, 0.5f, 0.5f}, dynamic(5));
  auto* slide = ram->addComponent<SliderJoint>();
  slide->setAxis({0, 1, 0});  // up and down, against gravity
  slide->setUseLimits(true);
  slide->setLimits(-0.5f, 1.5f);
  frames(100);
  // Without its motor it rests on the low limit.
  EXPECT_NEAR(slide->position(), -0.5f, 0.01f);
  EXPECT_NEAR(ram->transform().position().y, 1.5f, 0.01f);
  slide->setUseMotor(true);
  slide->setMotorForce(500);
  slide->setMotorSpeed(0.5f);
  frames(50);  // 1 s: half way
  EXPECT_NEAR(slide->position(), 0.0f, 0.05f);
  EXPECT_NEAR(ram->getComponent<Rigidbody>()->velocity().y, 0.5f, 0.02f);
  frames(200);
  EXPECT_NEAR(slide->position(), 1.5f, 0.01f);
  // Shoved hard past the high limit (8 m/s in one step), it comes back to it
  // and stays.
  ram->getComponent<Rigidbody>()->addForce({0, 2000, 0}, ForceMode::Force);
  float farthest = 0;
  for (int i = 0; i < 20; ++i) {
    frames(1);
    farthest = std::max(farthest, slide->position());
  }
  EXPECT_LT(farthest, 1.7f);
  EXPECT_NEAR(slide->position(), 1.5f, 0.01f);
  slide->setMotorSpeed(-1.0f);
  frames(150);
  EXPECT_NEAR(slide->position(), -0.5f, 0.01f);
  EXPECT_LT(slide->separation(), 0.005f);
  EXPECT_NEAR(ram->transform().position().x, 0.0f, 0.005f);
  EXPECT_LT(Quat::angle(Quat::identity(), ram->transform().rotation()), 0.5f);
  // A motor too weak for the ram's weight (49 N) cannot lift it.
  slide->setMotorForce(30);
  slide->setMotorSpeed(1.0f);
  frames(100);
  EXPECT_NEAR(slide->position(), -0.5f, 0.01f);
}

// Hanging still on a spring, a weight stretches it by m g / k past its rest
// length; a stiff spring on a light body stays as steady as a soft one.
TEST_F(PhysicsTest, SpringHangsAWeightAtItsStaticStretch) {
  struct Case {
    float mass, stiffness, damping, rest;
  };
  const Case cases[] = {
      // Damped about critically (2 √(k m)).
      {1, 100, 20, 1},
      {10, 1000, 200, 2},
      {0.2f, 20000, 120, 0.5f},  // stiff and light: ω dt = 6, explicit forces would blow up
      {50, 2000, 630, 0.3f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mass << " kg on " << c.stiffness << " N/m");
    Vec3 hook{0, 20, 0};
    GameObject* weight = box("Weight", hook - Vec3{0, c.rest, 0}, {0.2f, 0.2f, 0.2f}, dynamic(c.mass));
    auto* spring = weight->addComponent<SpringJoint>();
    spring->setConnectedAnchor(hook);
    spring->setStiffness(c.stiffness);
    spring->setDamping(c.damping);
    frames(1);
    EXPECT_NEAR(spring->restLength(), c.rest, 1e-4f) << "taken from the pose at anchoring";
    float highest = 0;
    for (int i = 0; i < 500; ++i) {
      // Kept awake: the last millimetres creep slower than a body may sleep.
      weight->getComponent<Rigidbody>()->wakeUp();
      frames(1);
      highest = std::max(highest, spring->length());
    }
    float stretch = c.mass * 9.81f / c.stiffness;
    EXPECT_NEAR(spring->length(), c.rest + stretch, 0.01f * stretch + 1e-4f);
    // An undamped drop overshoots to twice the stretch at most.
    EXPECT_LT(highest, c.rest + 2.0f * stretch + 1e-3f);
    scene().destroy(weight);
    frames(1);
  }
}

// A ball joint's cone holds the body's axis within the cone however hard it
// is shoved; without limits the same shove swings it far past.
TEST_F(PhysicsTest, BallJointConeLimitHolds) {
  for (bool limited : {true, false}) {
    SCOPED_TRACE(limited ? "cone of 30°" : "no limits");
    // A bar hanging from its top end, its axis pointing down the bar.
    GameObject* bar = box("Bar", {0, 4, 0}, {0.2f, 2, 0.2f}, dynamic(5));
    auto* ball = bar->addComponent<BallJoint>();
    ball->setAnchor({0, 1, 0});
    ball->setAxis({0, -1, 0});
    ball->setUseLimits(limited);
    ball->setConeAngle(30);
    frames(1);
    bar->getComponent<Rigidbody>()->addForceAtPosition({15, 0, 8}, {0, 3, 0}, ForceMode::Impulse);
    float widest = 0;
    for (int i = 0; i < 100; ++i) {
      frames(1);
      Vec3 down = bar->transform().transformDirection({0, -1, 0});
      widest = std::max(widest, Vec3::angle(down, {0, -1, 0}));
      ASSERT_TRUE(near(bar->transform().transformPoint({0, 1, 0}), {0, 5, 0}, 0.03f)) << "step " << i;
    }
    EXPECT_NEAR(ball->swing(), Vec3::angle(bar->transform().transformDirection({0, -1, 0}), {0, -1, 0}), 0.5f);
    if (limited) {
      EXPECT_LT(widest, 36.0f) << "Bullet's cone stops a swing a few degrees past its limit";
      EXPECT_GT(widest, 25.0f);
    } else {
      EXPECT_GT(widest, 60.0f);
    }
    scene().destroy(bar);
    frames(1);
  }
}

// Each kind of joint, loaded past its break force, breaks: it is heard
// while the component still stands, once, and the component then goes. Below
// its break force it holds.
TEST_F(PhysicsTest, EveryKindOfJointBreaksAboveItsBreakForceAndIsHeard) {
  using Make = Joint* (*)(GameObject*);
  struct Case {
    const char* name;
    Make make;
  };
  const Case cases[] = {
      {"fixed", [](GameObject* o) -> Joint* { return o->addComponent<FixedJoint>(); }},
      {"hinge", [](GameObject* o) -> Joint* {
         auto* h = o->addComponent<HingeJoint>();
         h->setAnchor({0, 0.5f, 0});
         return h;
       }},
      {"ball", [](GameObject* o) -> Joint* {
         auto* b = o->addComponent<BallJoint>();
         b->setAnchor({0, 0.5f, 0});
         return b;
       }},
      {"slider", [](GameObject* o) -> Joint* {
         auto* s = o->addComponent<SliderJoint>();
         s->setAxis({0, 1, 0});
         s->setUseLimits(true);
         s->setLimits(0, 0);
         return s;
       }},
      {"rope", [](GameObject* o) -> Joint* {
         auto* r = o->addComponent<RopeJoint>();
         r->setAnchor({0, 0.5f, 0});
         r->setConnectedAnchor(o->transform().position() + Vec3{0, 1.5f, 0});
         r->setMaxLength(1);
         return r;
       }},
  };
  for (const Case& c : cases)
    for (float breakForce : {50.0f, 400.0f}) {  // the crate weighs 98 N
      SCOPED_TRACE(testing::Message() << c.name << " breaking at " << breakForce << " N");
      GameObject* crate = box("Crate", {0, 5, 0}, {1, 1, 1}, dynamic(10));
      Joint* joint = c.make(crate);
      joint->setBreakForce(breakForce);
      int heard = 0;
      bool stoodWhenHeard = false;
      joint->broke.addListener([&] {
        ++heard;
        stoodWhenHeard = crate->getComponent<Joint>() == joint;
      });
      frames(30);
      if (breakForce < 98) {
        EXPECT_EQ(heard, 1);
        EXPECT_TRUE(stoodWhenHeard);
        EXPECT_EQ(crate->getComponent<Joint>(), nullptr);
        EXPECT_LT(crate->transform().position().y, 4.0f) << "it fell";
      } else {
        EXPECT_EQ(heard, 0);
        ASSERT_NE(crate->getComponent<Joint>(), nullptr);
        EXPECT_TRUE(joint->isConnected());
        EXPECT_GT(crate->transform().position().y, 4.9f);
      }
      scene().destroy(crate);
      frames(1);
    }
}

// Each kind's settings survive a clone and a scene file, and show in the
// dump; a connected anchor left to the pose at anchoring stays so.
TEST_F(PhysicsTest, JointSettingsRoundTripThroughClonesFilesAndDumps) {
  GameObject* post = box("Post", {0, 5, 0}, {1, 1, 1}, dynamic(3));
  GameObject* crate = box("Crate", {3, 5, 0}, {1, 1, 1}, dynamic(2));
  auto* hinge = crate->addComponent<HingeJoint>();
  hinge->setConnectedBody(post->getComponent<Rigidbody>());
  hinge->setUseMotor(true);
  hinge->setMotorSpeed(-90);
  hinge->setMotorTorque(12);
  auto* ball = crate->addComponent<BallJoint>();
  ball->setUseLimits(true);
  ball->setConeAngle(25);
  ball->setTwistAngle(10);
  ball->setEnabled(false);
  auto* slider = crate->addComponent<SliderJoint>();
  slider->setUseLimits(true);
  slider->setLimits(0.75f, -0.25f);
  slider->setUseMotor(true);
  slider->setMotorSpeed(0.3f);
  slider->setMotorForce(77);
  slider->setEnabled(false);
  auto* rope = crate->addComponent<RopeJoint>();
  rope->setConnectedBody(post->getComponent<Rigidbody>());
  rope->setConnectedAnchor({0, 0.5f, 0});
  rope->setMaxLength(4.5f);
  auto* spring = crate->addComponent<SpringJoint>();
  spring->setStiffness(321);
  spring->setDamping(12);
  spring->setRestLength(0.8f);
  spring->setEnabled(false);
  frames(1);
  EXPECT_TRUE(near(hinge->connectedAnchor(), {3, 0, 0}, 1e-4f)) << "the hinge point on the post, from the pose";
  EXPECT_TRUE(hinge->autoConnectedAnchor());
  EXPECT_FALSE(rope->autoConnectedAnchor());

  auto check = [&](GameObject* o, Rigidbody* expectedPost) {
    auto* h = o->getComponent<HingeJoint>();
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->useMotor());
    EXPECT_FLOAT_EQ(h->motorSpeed(), -90);
    EXPECT_FLOAT_EQ(h->motorTorque(), 12);
    EXPECT_TRUE(h->autoConnectedAnchor());
    EXPECT_EQ(h->connectedBody(), expectedPost);
    auto* b = o->getComponent<BallJoint>();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->useLimits());
    EXPECT_FLOAT_EQ(b->coneAngle(), 25);
    EXPECT_FLOAT_EQ(b->twistAngle(), 10);
    auto* s = o->getComponent<SliderJoint>();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->useLimits());
    EXPECT_FLOAT_EQ(s->minPosition(), -0.25f);
    EXPECT_FLOAT_EQ(s->maxPosition(), 0.75f);
    EXPECT_TRUE(s->useMotor());
    EXPECT_FLOAT_EQ(s->motorSpeed(), 0.3f);
    EXPECT_FLOAT_EQ(s->motorForce(), 77);
    auto* r = o->getComponent<RopeJoint>();
    ASSERT_NE(r, nullptr);
    EXPECT_FLOAT_EQ(r->maxLength(), 4.5f);
    EXPECT_FALSE(r->autoConnectedAnchor());
    EXPECT_TRUE(near(r->connectedAnchor(), {0, 0.5f, 0}, 1e-6f));
    auto* sp = o->getComponent<SpringJoint>();
    ASSERT_NE(sp, nullptr);
    EXPECT_FLOAT_EQ(sp->stiffness(), 321);
    EXPECT_FLOAT_EQ(sp->damping(), 12);
    EXPECT_FLOAT_EQ(sp->restLength(), 0.8f);
  };
  {
    SCOPED_TRACE("clone");
    GameObject* copy = scene().instantiate(*crate);
    check(copy, post->getComponent<Rigidbody>());
  }
  json dumped = dumpObject(*crate);
  bool sawRope = false;
  for (const json& comp : dumped["components"])
    if (comp["type"] == "RopeJoint") {
      sawRope = true;
      EXPECT_FLOAT_EQ(comp["fields"]["max_length"].get<float>(), 4.5f);
      EXPECT_EQ(comp["fields"]["auto_connected_anchor"], false);
      EXPECT_FLOAT_EQ(comp["fields"]["connected_anchor"][1].get<float>(), 0.5f);
    }
  EXPECT_TRUE(sawRope) << dumped.dump();
  {
    SCOPED_TRACE("scene file");
    build(R"({"objects": [{"name": "FilePost", "position": [0, 9, 0], "components": [
        {"type": "BoxCollider"}, {"type": "Rigidbody", "fields": {"mass": 3}}]},
      {"name": "FileCrate", "position": [3, 9, 0], "components": [
        {"type": "BoxCollider"}, {"type": "Rigidbody", "fields": {"mass": 2}},
        {"type": "HingeJoint", "fields": {"connected_body": "FilePost", "use_motor": true, "motor_speed": -90,
                                          "motor_torque": 12}},
        {"type": "BallJoint", "enabled": false, "fields": {"use_limits": true, "cone_angle": 25, "twist_angle": 10}},
        {"type": "SliderJoint", "enabled": false, "fields": {"use_limits": true, "min_position": -0.25,
          "max_position": 0.75, "use_motor": true, "motor_speed": 0.3, "motor_force": 77}},
        {"type": "RopeJoint", "fields": {"connected_body": "FilePost", "connected_anchor": [0, 0.5, 0],
                                         "auto_connected_anchor": false, "max_length": 4.5}},
        {"type": "SpringJoint", "enabled": false, "fields": {"stiffness": 321, "damping": 12, "rest_length": 0.8}}]}]})");
    GameObject* filed = scene().find("FileCrate");
    ASSERT_NE(filed, nullptr);
    check(filed, scene().find("FilePost")->getComponent<Rigidbody>());
  }
}

}  // namespace bw::physics_test

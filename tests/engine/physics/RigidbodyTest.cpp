#include <cmath>
#include <functional>

#include "PhysicsFixture.h"

namespace bw::physics_test {

TEST_F(PhysicsTest, DroppedBoxFallsWithGravityForItsFirstSecond) {
  GameObject* crate = box("Crate", {0, 10, 0}, {1, 1, 1}, dynamic());
  auto* body = crate->getComponent<Rigidbody>();
  const float g = 9.81f, dt = 0.02f;
  for (int n = 1; n <= 50; ++n) {
    frames(1);
    float t = n * dt;
    float expected = 10.0f - 0.5f * g * t * t;
    float y = crate->transform().position().y;
    // The fixed step integrates velocity first, then position: the fall
    // leads the parabola by g·dt·t/2, 2 % of the drop after one second.
    EXPECT_NEAR(y, expected, 0.5f * g * dt * t + 1e-3f) << "step " << n;
    EXPECT_NEAR(y, expected, 0.01f * 10.0f) << "step " << n;
    EXPECT_NEAR(body->velocity().y, -g * t, 0.01f * g * t) << "step " << n;
  }
  EXPECT_NEAR(crate->transform().position().x, 0, 1e-5);
}

TEST_F(PhysicsTest, KinematicAndWeightlessBodiesHoldStill) {
  struct Case {
    const char* name;
    bool kinematic, gravity;
    Vec3 velocity;
    Vec3 after;  // position after one second
  };
  const Case cases[] = {
      {"kinematic", true, true, {}, {0, 5, 0}},
      {"gravity off", false, false, {}, {0, 5, 0}},
      {"gravity off, drifting", false, false, {1, 0, 0}, {1, 5, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RigidbodyDesc d;
    d.isKinematic = c.kinematic;
    d.useGravity = c.gravity;
    d.velocity = c.velocity;
    GameObject* o = box(c.name, {0, 5, 0}, {1, 1, 1}, d);
    frames(50);
    EXPECT_TRUE(near(o->transform().position(), c.after, 1e-3f));
    scene().destroy(o);
    frames(1);
  }
}

TEST_F(PhysicsTest, ForceModesChangeVelocityByTheirRule) {
  struct Case {
    ForceMode mode;
    float expectedDv;  // for 10 units on a 2 kg body over one 0.02 s step
  };
  const Case cases[] = {{ForceMode::Force, 10.0f / 2 * 0.02f},
                        {ForceMode::Acceleration, 10.0f * 0.02f},
                        {ForceMode::Impulse, 10.0f / 2},
                        {ForceMode::VelocityChange, 10.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    GameObject* o = box("Body", {0, 5, 0}, {1, 1, 1}, floating(2));
    auto* rb = o->getComponent<Rigidbody>();
    frames(1);
    rb->addForce({10, 0, 0}, c.mode);
    frames(1);
    EXPECT_NEAR(rb->velocity().x, c.expectedDv, 1e-4f);
    frames(1);  // a continuous force lasts one step only
    EXPECT_NEAR(rb->velocity().x, c.expectedDv, 1e-4f);
    scene().destroy(o);
    frames(1);
  }
}

TEST_F(PhysicsTest, ForceAtAPointOffTheCentreAlsoTurns) {
  GameObject* o = box("Plank", {0, 5, 0}, {4, 0.2f, 1}, floating(1));
  auto* rb = o->getComponent<Rigidbody>();
  frames(1);
  rb->addForceAtPosition({0, 1, 0}, o->transform().position() + Vec3{2, 0, 0}, ForceMode::Impulse);
  EXPECT_NEAR(rb->velocity().y, 1.0f, 1e-4f);
  // Lifted at its +x end, it turns about z.
  EXPECT_GT(std::fabs(rb->angularVelocity().z), 1.0f);
  EXPECT_NEAR(rb->angularVelocity().x, 0, 1e-3f);
}

TEST_F(PhysicsTest, ExplosionImpulseFallsOffLinearlyToNothingAtItsRadius) {
  const Vec3 centre{0, 5, 0};
  const float radius = 10, strength = 20;
  GameObject* nearBody = box("Near", centre + Vec3{0.1f, 0, 0}, {0.5f, 0.5f, 0.5f}, floating());
  GameObject* halfway = box("Halfway", centre + Vec3{0, 0, 5}, {0.5f, 0.5f, 0.5f}, floating());
  GameObject* outside = box("Outside", centre + Vec3{-11, 0, 0}, {0.5f, 0.5f, 0.5f}, floating());
  frames(1);
  for (GameObject* o : {nearBody, halfway, outside})
    o->getComponent<Rigidbody>()->addExplosionForce(strength, centre, radius, 0, ForceMode::Impulse);
  Vec3 vNear = nearBody->getComponent<Rigidbody>()->velocity();
  Vec3 vHalf = halfway->getComponent<Rigidbody>()->velocity();
  EXPECT_NEAR(vNear.length(), strength * (1 - 0.1f / radius), 1e-3f);
  EXPECT_NEAR(vHalf.length(), 0.5f * strength, 1e-3f);
  EXPECT_NEAR(vHalf.length() / vNear.length(), 0.5f / 0.99f, 1e-4f);
  // Straight away from the centre, with no upward bias.
  EXPECT_TRUE(near(vNear.normalized(), {1, 0, 0}, 1e-4f));
  EXPECT_TRUE(near(vHalf.normalized(), {0, 0, 1}, 1e-4f));
  EXPECT_TRUE(near(outside->getComponent<Rigidbody>()->velocity(), {}, 1e-6f));
}

// A body's settings are what it is and stay with it; its starting motion is
// used once, when it enters the simulation, and a body that leaves it and
// comes back starts at rest.
TEST_F(PhysicsTest, SettingsOutliveARemovalButTheStartingMotionIsUsedOnce) {
  RigidbodyDesc d = floating(3);
  d.drag = 0.5f;
  d.freezeRotation = true;
  d.velocity = {2, 0, 0};
  GameObject* o = box("Crate", {0, 5, 0}, {1, 1, 1}, d);
  auto* rb = o->getComponent<Rigidbody>();
  frames(1);
  EXPECT_GT(rb->velocity().x, 1.9f);  // started with its velocity, a little drag taken
  rb->setEnabled(false);
  rb->setEnabled(true);
  frames(1);
  EXPECT_TRUE(near(rb->velocity(), {0, 0, 0}, 1e-5f));
  const RigidbodySettings& kept = rb->settings();
  EXPECT_EQ(kept.mass, 3.0f);
  EXPECT_EQ(kept.drag, 0.5f);
  EXPECT_FALSE(kept.useGravity);
  EXPECT_TRUE(kept.freezeRotation);
  const RigidbodyDesc now = rb->desc();
  EXPECT_EQ(now.mass, 3.0f);
  EXPECT_TRUE(near(now.velocity, {0, 0, 0}, 0));
}

TEST_F(PhysicsTest, NonFiniteNumbersAreRefusedAndTheOldValuesKept) {
  GameObject* o = box("Crate", {0, 5, 0}, {1, 1, 1}, floating(3));
  auto* rb = o->getComponent<Rigidbody>();
  auto* col = o->getComponent<BoxCollider>();
  frames(1);
  rb->setVelocity({1, 0, 0});
  const float nan = std::nanf(""), inf = INFINITY;
  LogCapture log;
  rb->setMass(nan);
  rb->setMass(-1);
  rb->setVelocity({nan, 0, 0});
  rb->setAngularVelocity({0, inf, 0});
  rb->setDrag(nan);
  rb->setPosition({inf, 0, 0});
  rb->movePosition({0, nan, 0});
  rb->addForce({nan, 0, 0});
  rb->addForceAtPosition({1, 0, 0}, {nan, 0, 0});
  rb->addExplosionForce(nan, {}, 5);
  col->setSize({1, nan, 1});
  col->setCenter({inf, 0, 0});
  EXPECT_FALSE(Physics::raycast(scene(), {nan, 0, 0}, {0, -1, 0}).has_value());
  EXPECT_TRUE(Physics::overlapSphere(scene(), {0, 5, 0}, nan).empty());
  EXPECT_GE(log.count("refused"), 14);
  EXPECT_EQ(rb->mass(), 3.0f);
  EXPECT_EQ(col->size(), (Vec3{1, 1, 1}));
  EXPECT_EQ(col->center(), Vec3{});
  frames(5);
  Vec3 p = o->transform().position();
  EXPECT_TRUE(p.isFinite());
  EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-4f);
  EXPECT_NEAR(p.x, 0.1f, 1e-3f);
  EXPECT_NEAR(p.y, 5.0f, 1e-4f);
}

TEST_F(PhysicsTest, ValuesBeyondThePhysicalRangeAreRefusedAndTheBodyGoesOn) {
  // 1e30 once froze a body for good; the player could then no longer move.
  GameObject* o = box("Crate", {0, 5, 0}, {1, 1, 1}, floating(3));
  auto* rb = o->getComponent<Rigidbody>();
  frames(1);
  rb->setVelocity({1, 0, 0});
  struct Case {
    const char* what;
    std::function<void()> set;
  };
  const Case refused[] = {
      {"speed", [&] { rb->setVelocity({1e30f, 0, 0}); }},
      {"speed", [&] { rb->setVelocity({0, -1001, 0}); }},
      {"angular speed", [&] { rb->setAngularVelocity({0, 1e30f, 0}); }},
      {"mass", [&] { rb->setMass(1e30f); }},
      {"mass", [&] { rb->setMass(2e6f); }},
      {"mass", [&] { rb->setMass(1e-6f); }},
  };
  for (const Case& c : refused) {
    LogCapture log;
    c.set();
    EXPECT_EQ(log.count("refused"), 1) << c.what;
    EXPECT_TRUE(log.contains(c.what)) << c.what;
  }
  EXPECT_EQ(rb->mass(), 3.0f);
  frames(5);
  EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-4f) << "it keeps moving as before";
  EXPECT_NEAR(o->transform().position().x, 0.1f, 1e-3f);

  // The edges of the range are accepted.
  LogCapture log;
  rb->setMass(1e6f);
  rb->setMass(1e-3f);
  rb->setVelocity({0, 0, 1000});
  EXPECT_EQ(log.count("refused"), 0);
  EXPECT_EQ(rb->mass(), 1e-3f);
  EXPECT_NEAR(rb->velocity().z, 1000.0f, 1e-2f);
}

TEST_F(PhysicsTest, GameMovesReachThePhysicsAndPhysicsMovesComeBack) {
  ground();
  GameObject* crate = box("Crate", {0, 3, 0}, {1, 1, 1}, dynamic());
  RigidbodyDesc kin;
  kin.isKinematic = true;
  GameObject* lift = box("Lift", {5, 1, 0}, {1, 1, 1}, kin);
  frames(5);
  // A teleport of a dynamic body by its transform.
  crate->transform().setPosition({20, 3, 0});
  frames(1);
  EXPECT_NEAR(crate->transform().position().x, 20, 1e-4f);
  EXPECT_LT(crate->transform().position().y, 3.0f);
  // The kinematic body carried by the game: rays see it where it was put.
  lift->transform().setPosition({-5, 1, 0});
  frames(1);
  auto hit = Physics::raycast(scene(), {-5, 10, 0}, {0, -1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->gameObject, lift);
  EXPECT_NEAR(hit->point.y, 1.5f, 1e-3f);
  // movePosition of a kinematic body: the transform follows after the step.
  lift->getComponent<Rigidbody>()->movePosition({-5, 2, 0});
  EXPECT_NEAR(lift->transform().position().y, 1.0f, 1e-5f);
  frames(1);
  EXPECT_NEAR(lift->transform().position().y, 2.0f, 1e-4f);
  // Settles on the ground and sleeps there.
  frames(200);
  EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.02f);
  EXPECT_TRUE(crate->getComponent<Rigidbody>()->isSleeping());
}

TEST_F(PhysicsTest, KinematicBodyCarriedThroughAStackPushesIt) {
  ground();
  GameObject* crate = box("Crate", {0, 0.5f, 0}, {1, 1, 1}, dynamic());
  RigidbodyDesc kin;
  kin.isKinematic = true;
  GameObject* pusher = box("Pusher", {-2, 0.5f, 0}, {1, 1, 1}, kin);
  frames(10);
  for (int i = 0; i < 50; ++i) {
    pusher->transform().translate({0.04f, 0, 0});
    frames(1);
  }
  EXPECT_NEAR(pusher->transform().position().x, 0.0f, 1e-3f);
  EXPECT_GT(crate->transform().position().x, 0.9f);  // pushed ahead, not passed through
}

TEST_F(PhysicsTest, FastSmallBodyDoesNotPassThroughAThinWall) {
  box("Wall", {0, 5, 0}, {0.1f, 4, 4});
  RigidbodyDesc d = floating(0.2f);
  d.velocity = {150, 0, 0};  // 3 m a step against a wall 0.1 m thick
  GameObject* shot = box("Shot", {-4, 5, 0}, {0.2f, 0.2f, 0.2f}, d);
  frames(10);
  EXPECT_LT(shot->transform().position().x, 0.0f);
}

TEST_F(PhysicsTest, BodiesComeAndGoAtRunTime) {
  ground();
  GameObject* crate = box("Crate", {0, 3, 0});
  frames(10);
  EXPECT_NEAR(crate->transform().position().y, 3, 1e-5f);  // static until it has a body
  auto* rb = crate->addComponent<Rigidbody>();
  frames(10);
  EXPECT_LT(crate->transform().position().y, 2.8f);
  // Without its body it stops where it is and becomes static ground.
  scene().destroy(rb);
  frames(1);
  float y = crate->transform().position().y;
  frames(10);
  EXPECT_NEAR(crate->transform().position().y, y, 1e-6f);
  auto hit = Physics::raycast(scene(), {0, 10, 0}, {0, -1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->gameObject, crate);
  EXPECT_EQ(hit->rigidbody, nullptr);
  // Deactivated, it leaves the world; activated, it comes back.
  crate->setActive(false);
  hit = Physics::raycast(scene(), {0, 10, 0}, {0, -1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->gameObject->name(), "Ground");
  crate->setActive(true);
  EXPECT_EQ(Physics::raycast(scene(), {0, 10, 0}, {0, -1, 0})->gameObject, crate);
}

TEST_F(PhysicsTest, WhatRestedOnARemovedColliderFalls) {
  ground();
  GameObject* shelf = box("Shelf", {0, 2, 0}, {2, 0.2f, 2});
  GameObject* lower = box("Lower", {5, 0.5f, 0}, {1, 1, 1}, dynamic());
  GameObject* onShelf = box("OnShelf", {0, 2.6f, 0}, {1, 1, 1}, dynamic());
  GameObject* onLower = box("OnLower", {5, 1.5f, 0}, {1, 1, 1}, dynamic());
  frames(200);
  for (GameObject* o : {onShelf, onLower}) ASSERT_TRUE(o->getComponent<Rigidbody>()->isSleeping()) << o->name();
  scene().destroy(shelf);
  scene().destroy(lower);
  frames(40);
  EXPECT_NEAR(onShelf->transform().position().y, 0.5f, 0.05f);
  EXPECT_NEAR(onLower->transform().position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsTest, ReflectedFieldsAndClones) {
  RigidbodyDesc d;
  d.mass = 7;
  d.isKinematic = true;
  GameObject* o = box("Crate", {0, 5, 0}, {1, 1, 1}, d);
  auto* rb = o->getComponent<Rigidbody>();
  for (const char* name : {"mass", "velocity", "angular_velocity", "use_gravity", "is_kinematic"})
    EXPECT_NE(Rigidbody::staticType().findField(name), nullptr) << name;
  rb->setKinematic(false);
  rb->setUseGravity(false);
  rb->setVelocity({0, 0, 2});
  GameObject* copy = scene().instantiate(*o, {10, 5, 0}, Quat::identity());
  auto* crb = copy->getComponent<Rigidbody>();
  ASSERT_NE(crb, nullptr);
  EXPECT_EQ(crb->mass(), 7.0f);
  EXPECT_FALSE(crb->isKinematic());
  EXPECT_FALSE(crb->useGravity());
  // A copy moves on like its source; the velocity is part of its state.
  EXPECT_TRUE(near(crb->velocity(), {0, 0, 2}, 1e-5f));
  frames(1);
  EXPECT_NEAR(copy->transform().position().z, 0.04f, 1e-4f);
  // A copy of a body at rest (a template's state) starts at rest.
  rb->setVelocity({});
  GameObject* second = scene().instantiate(*o, {20, 5, 0}, Quat::identity());
  frames(1);
  EXPECT_TRUE(near(second->getComponent<Rigidbody>()->velocity(), {}, 1e-6f));
}

TEST_F(PhysicsTest, InterpolatedBodiesDrawBetweenTheirLastTwoSteps) {
  RigidbodyDesc d = floating();
  d.interpolation = true;
  d.velocity = {1, 0, 0};
  GameObject* o = box("Glider", {0, 5, 0}, {1, 1, 1}, d);
  auto* rb = o->getComponent<Rigidbody>();
  frames(3);  // three steps: at x = 0.06, the one before at 0.04
  frames(1, 0.01f);  // half a step on: no step runs
  Vec3 p;
  Quat q;
  rb->renderPose(p, q);
  EXPECT_NEAR(p.x, 0.05f, 1e-4f);
  EXPECT_NEAR(o->transform().position().x, 0.06f, 1e-4f);
  // Without interpolation, or once the game moved it, it is drawn where it is.
  o->transform().setPosition({3, 5, 0});
  rb->renderPose(p, q);
  EXPECT_NEAR(p.x, 3.0f, 1e-5f);
  rb->setInterpolation(false);
  frames(1, 0.01f);
  rb->renderPose(p, q);
  EXPECT_NEAR(p.x, o->transform().position().x, 1e-6f);
}

TEST_F(PhysicsTest, GravityIsTheEnginesAndReadEveryStep) {
  GameObject* o = box("Crate", {0, 5, 0}, {1, 1, 1}, dynamic());
  auto* rb = o->getComponent<Rigidbody>();
  engine_.setGravity({9.81f, 0, 0});
  frames(10);
  EXPECT_NEAR(rb->velocity().x, 9.81f * 0.2f, 1e-3f);
  EXPECT_NEAR(rb->velocity().y, 0, 1e-5f);
  engine_.setGravity({0, -9.81f, 0});
}

TEST_F(PhysicsTest, GravitySetThroughPhysicsIsTheEngines) {
  GameObject* o = box("Crate", {0, 5, 0}, {1, 1, 1}, dynamic());
  auto* rb = o->getComponent<Rigidbody>();
  Physics::setGravity({0, 0, -4});
  EXPECT_EQ(engine_.gravity(), (Vec3{0, 0, -4}));
  EXPECT_EQ(Physics::gravity(), (Vec3{0, 0, -4}));
  frames(10);
  EXPECT_NEAR(rb->velocity().z, -4 * 0.2f, 1e-3f);
  EXPECT_NEAR(rb->velocity().y, 0, 1e-5f);
  Physics::setGravity({0, -9.81f, 0});
}

TEST(PhysicsWithoutEngine, GravityIsEarthsAndCannotBeSet) {
  { Engine gone(test::headlessConfig()); gone.setGravity({1, 2, 3}); }
  EXPECT_EQ(Physics::gravity(), (Vec3{0, -9.81f, 0}));
  Physics::setGravity({5, 5, 5});
  EXPECT_EQ(Physics::gravity(), (Vec3{0, -9.81f, 0}));
}

}  // namespace bw::physics_test

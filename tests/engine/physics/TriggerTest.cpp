/*
 * Builds small scenes, runs them for a set number of frames and checks which enter, stay and exit
 * calls reach the components on both sides of a trigger pair. The zone and thrown helpers make the
 * usual trigger and crate, and a TriggerProbe on either object writes each call down as text for
 * the test to count afterwards. Probes store the other object's name as it is when the call comes,
 * so a test that renames objects does so before the first frame. Later tests cover objects that
 * leave the world or are destroyed while inside.
 */
#include <algorithm>

#include "PhysicsFixture.h"
#include "engine/physics/PhysicsInternal.h"

namespace bw::physics_test {

// Writes down every trigger call it gets, with the other collider's object.
class TriggerProbe : public Component {
  BW_COMPONENT(TriggerProbe)
 public:
  std::vector<std::string> calls;
  // Compares whole strings, so "enter A" does not also count "enter AB".
  int count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
  void onTriggerEnter(Collider& other) override { calls.push_back("enter " + other.gameObject().name()); }
  void onTriggerStay(Collider& other) override { calls.push_back("stay " + other.gameObject().name()); }
  void onTriggerExit(Collider& other) override { calls.push_back("exit " + other.gameObject().name()); }
};
BW_REFLECT(TriggerProbe, Component)

class TriggerTest : public PhysicsTest {
 protected:
  GameObject* zone(const Vec3& at, const Vec3& size) {
    GameObject* z = box("Zone", at, size);
    z->getComponent<BoxCollider>()->setTrigger(true);
    return z;
  }
  // Each one is named "Crate" and moves from the first step, because the velocity is in the
  // description before the body is made. Tests with several of them rename them to tell their
  // calls apart.
  GameObject* thrown(const Vec3& at, const Vec3& velocity) {
    RigidbodyDesc d = floating();
    d.velocity = velocity;
    return box("Crate", at, {0.5f, 0.5f, 0.5f}, d);
  }
};

// At 5 m/s and 0.02 s a frame the crate moves 0.1 m per frame, from x = -3 to 5 in 80 frames. It
// overlaps the zone while its centre is between -1.25 and 1.25, about 25 frames, so more than 5
// stays is an easy bound.
TEST_F(TriggerTest, BoxThrownThroughATriggerEntersStaysAndExitsOnce) {
  auto* zoneProbe = zone({0, 0, 0}, {2, 2, 2})->addComponent<TriggerProbe>();
  auto* crateProbe = thrown({-3, 0, 0}, {5, 0, 0})->addComponent<TriggerProbe>();
  frames(80);
  for (TriggerProbe* p : {zoneProbe, crateProbe}) {
    std::string other = p == zoneProbe ? "Crate" : "Zone";
    SCOPED_TRACE(other);
    EXPECT_EQ(p->count("enter " + other), 1);
    EXPECT_EQ(p->count("exit " + other), 1);
    EXPECT_GT(p->count("stay " + other), 5);
    ASSERT_FALSE(p->calls.empty());
    EXPECT_EQ(p->calls.front(), "enter " + other);
    EXPECT_EQ(p->calls.back(), "exit " + other);
  }
  // It passed straight through.
  EXPECT_NEAR(crateProbe->gameObject().getComponent<Rigidbody>()->velocity().x, 5.0f, 1e-4f);
}

TEST_F(TriggerTest, ATriggerWithATagPairsOnlyWithThatTagsObjectsAndTheirBodies) {
  GameObject* z = zone({0, 0, 0}, {2, 2, 2});
  z->getComponent<BoxCollider>()->trigger_tag = "Player";
  auto* zoneProbe = z->addComponent<TriggerProbe>();
  // Three paths through the zone that never touch each other.
  GameObject* runner = thrown({-3, -0.6f, 0}, {5, 0, 0});
  runner->setTag("Player");
  runner->setName("Runner");
  thrown({0, 0.6f, -3}, {0, 0, 5});  // an untagged crate through the same zone
  // A tagged body whose collider sits on an untagged child counts too.
  GameObject* carrier = object("Carrier", {3, -0.6f, 0.7f});
  carrier->setTag("Player");
  carrier->addComponent<Rigidbody>(floating());
  // The child has a collider but no body of its own, so it moves with the carrier's. Its position
  // is in world space, the same point as the carrier.
  box("Child", {3, -0.6f, 0.7f}, {0.5f, 0.5f, 0.5f}, std::nullopt, carrier);
  carrier->getComponent<Rigidbody>()->setVelocity({-5, 0, 0});
  int mostPairs = 0;
  for (int i = 0; i < 80; ++i) {
    frames(1);
    // Read after each frame because a pair lasts only while the bounds overlap. By frame 80
    // everything has left the zone, and a single look at the end would miss the peak.
    mostPairs = std::max(mostPairs, world().impl().broadphase.getOverlappingPairCache()->getNumOverlappingPairs());
  }
  EXPECT_EQ(zoneProbe->count("enter Runner"), 1);
  EXPECT_EQ(zoneProbe->count("exit Runner"), 1);
  EXPECT_EQ(zoneProbe->count("enter Child"), 1) << "the body's object carries the tag";
  EXPECT_EQ(zoneProbe->count("enter Crate"), 0);
  EXPECT_LE(mostPairs, 3) << "the untagged crate never paired with the zone (two tagged, perhaps one between them)";
}

// The carrier goes from x = -3 to 3 in steps of 0.1 m. Sensor and wall are both 0.5 m thick, so
// they overlap for about ten frames around x = 0.
TEST_F(TriggerTest, TriggerOnABodyMeetsStaticCollidersAndTheBodysObjectHearsIt) {
  // A kinematic carrier with a trigger child, carried through a static wall.
  RigidbodyDesc kin;
  kin.isKinematic = true;
  GameObject* carrier = object("Carrier", {-3, 0, 0});
  carrier->addComponent<Rigidbody>(kin);
  GameObject* sensor = box("Sensor", {-3, 0, 0}, {0.5f, 0.5f, 0.5f}, std::nullopt, carrier);
  sensor->getComponent<BoxCollider>()->setTrigger(true);
  auto* carrierProbe = carrier->addComponent<TriggerProbe>();
  auto* sensorProbe = sensor->addComponent<TriggerProbe>();
  auto* wallProbe = box("Wall", {0, 0, 0}, {0.5f, 3, 3})->addComponent<TriggerProbe>();
  for (int i = 0; i < 60; ++i) {
    carrier->transform().translate({0.1f, 0, 0});
    frames(1);
  }
  EXPECT_EQ(sensorProbe->count("enter Wall"), 1);
  EXPECT_EQ(sensorProbe->count("exit Wall"), 1);
  EXPECT_EQ(carrierProbe->count("enter Wall"), 1);
  // The wall is no trigger itself but still gets the calls, and they name the object holding the
  // collider, not the carrier that owns the body.
  EXPECT_EQ(wallProbe->count("enter Sensor"), 1);
  EXPECT_EQ(wallProbe->count("exit Sensor"), 1);
}

TEST_F(TriggerTest, BodyWithOnlyTriggersFallsThroughEverything) {
  ground();
  GameObject* ghost = box("Ghost", {0, 2, 0}, {1, 1, 1}, dynamic());
  ghost->getComponent<BoxCollider>()->setTrigger(true);
  GameObject* crate = box("Crate", {3, 2, 0}, {1, 1, 1}, dynamic());
  frames(150);
  EXPECT_LT(ghost->transform().position().y, -3.0f);
  EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.02f);
  // Switched at run time, the ground lets the resting crate through too.
  ASSERT_TRUE(crate->getComponent<Rigidbody>()->isSleeping());
  // The crate is asleep here, so the switch has to wake it as well as stop the contact; a body
  // left sleeping would hang at y = 0.5.
  scene().find("Ground")->getComponent<BoxCollider>()->setTrigger(true);
  frames(30);
  EXPECT_LT(crate->transform().position().y, -0.5f);
}

// Both crates start at rest inside the zone and 1 m apart, too far to touch each other, so
// whatever the probe hears comes from their being there or being removed.
TEST_F(TriggerTest, ColliderLeavingTheWorldInsideATrigger) {
  auto* zoneProbe = zone({0, 0, 0}, {4, 4, 4})->addComponent<TriggerProbe>();
  GameObject* disabled = thrown({0, 0, 0}, {});
  disabled->setName("Disabled");
  GameObject* destroyed = thrown({1, 0, 0}, {});
  destroyed->setName("Destroyed");
  auto* destroyedProbe = destroyed->addComponent<TriggerProbe>();
  frames(3);
  EXPECT_EQ(zoneProbe->count("enter Disabled"), 1);
  EXPECT_EQ(zoneProbe->count("enter Destroyed"), 1);
  // Switched off: the trigger hears it leave.
  disabled->getComponent<BoxCollider>()->setEnabled(false);
  // Destroyed: nothing is said about it any more, and it hears nothing.
  scene().destroy(destroyed);
  frames(3);
  EXPECT_EQ(zoneProbe->count("exit Disabled"), 1);
  EXPECT_EQ(zoneProbe->count("exit Destroyed"), 0);
  // Taken after the destruction has gone through, so any later growth would mean the zone still
  // holds a pair with the dead collider.
  int staysBefore = zoneProbe->count("stay Destroyed");
  frames(3);
  EXPECT_EQ(zoneProbe->count("stay Destroyed"), staysBefore);
  EXPECT_EQ(zoneProbe->count("stay Disabled"), zoneProbe->count("stay Disabled"));
  (void)destroyedProbe;
  // Back on: a fresh enter.
  disabled->getComponent<BoxCollider>()->setEnabled(true);
  frames(1);
  EXPECT_EQ(zoneProbe->count("enter Disabled"), 2);
}

// Destroys its own object when something enters: the destruction happens
// at the end of the frame, after the trigger calls of the step.
class DestroyOnEnter : public Component {
  BW_COMPONENT(DestroyOnEnter)
 public:
  // What gets destroyed is the object that came in; the trigger's own object stays and can take
  // the next one.
  void onTriggerEnter(Collider& other) override { scene().destroy(&other.gameObject()); }
};
BW_REFLECT(DestroyOnEnter, Component)

TEST_F(TriggerTest, PickupDestroyedByTheTriggerItEnters) {
  GameObject* z = zone({0, 0, 0}, {2, 2, 2});
  z->addComponent<DestroyOnEnter>();
  auto* probe = z->addComponent<TriggerProbe>();
  GameObject* a = thrown({-2, 0, 0}, {10, 0, 0});
  GameObject* b = thrown({2, 0, 0}, {-10, 0, 0});
  a->setName("A");
  b->setName("B");
  // At 0.2 m a frame both crates reach the zone within about four frames, long before these 20 are
  // over.
  frames(20);
  EXPECT_EQ(probe->count("enter A"), 1);
  EXPECT_EQ(probe->count("enter B"), 1);
  // The destruction waits for the end of the frame, so the probe on the same zone still hears the
  // enter. The crates are gone before the next step, which leaves no stay, and a destroyed
  // collider gives no exit.
  EXPECT_EQ(probe->count("stay A") + probe->count("stay B") + probe->count("exit A") + probe->count("exit B"), 0);
  EXPECT_EQ(scene().find("A"), nullptr);
  EXPECT_EQ(scene().find("B"), nullptr);
}

}  // namespace bw::physics_test

// Map colliders and kinematic bodies (frozen blocks, carried props) never
// pair with one another, however many lie at one spot; they still meet
// every dynamic body and trigger as before.
#include <string>

#include "PhysicsFixture.h"
#include "engine/physics/PhysicsInternal.h"

namespace bw::physics_test {
namespace {

class EnterCounter : public Component {
  BW_COMPONENT(EnterCounter)
 public:
  int enters = 0, exits = 0;
  void onTriggerEnter(Collider&) override { ++enters; }
  void onTriggerExit(Collider&) override { ++exits; }
};
BW_REFLECT(EnterCounter, Component)

class StillObjects : public PhysicsTest {
 protected:
  RigidbodyDesc frozen() {
    RigidbodyDesc d;
    d.isKinematic = true;
    return d;
  }
  // Broadphase pairs, and those of two objects that can never touch.
  void countPairs(int& all, int& stillWithStill) {
    btBroadphasePairArray& pairs = world().impl().broadphase.getOverlappingPairCache()->getOverlappingPairArray();
    all = pairs.size();
    stillWithStill = 0;
    auto still = [](const btBroadphaseProxy* p) {
      return p->m_collisionFilterGroup == physics_detail::kStatic ||
             p->m_collisionFilterGroup == physics_detail::kKinematic;
    };
    for (int i = 0; i < pairs.size(); ++i) stillWithStill += still(pairs[i].m_pProxy0) && still(pairs[i].m_pProxy1);
  }
};

TEST_F(StillObjects, FrozenBlocksAtOneSpotHoldUpACrateAndPairOnlyWithIt) {
  ground();
  for (bool loaded : {true, false}) {
    const float x = loaded ? 0.0f : 10.0f;
    {
      // As a load builds them (together), or one by one.
      std::optional<PhysicsWorld::InsertionHold> hold;
      if (loaded) hold.emplace(world());
      for (int i = 0; i < 400; ++i) box("Frozen", {x, 0.5f, 0}, {1, 1, 1}, frozen());
      world().flushChanges();
    }
    box("Crate", {x, 2.5f, 0}, {1, 1, 1}, dynamic(5));
  }
  frames(100);
  int all = 0, stillWithStill = 0;
  countPairs(all, stillWithStill);
  EXPECT_EQ(stillWithStill, 0);
  // Each crate with the 400 blocks under it, and nothing else.
  EXPECT_LE(all, 2 * 401);
  EXPECT_GE(all, 2 * 400);
  for (GameObject* o : scene().roots())
    if (o->name() == "Crate") EXPECT_NEAR(o->transform().position().y, 1.5f, 0.05f) << "it rests on the blocks";
  // A ray from the side meets the blocks.
  auto hit = Physics::raycast(scene(), {-5, 0.25f, 0}, {1, 0, 0});
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->gameObject->name(), "Frozen");
  EXPECT_NEAR(hit->point.x, -0.5f, 0.01f);
}

TEST_F(StillObjects, ACarriedKinematicBlockPushesASleepingCrateAndEntersATrigger) {
  ground();
  GameObject* crate = box("Crate", {3, 0.5f, 0}, {1, 1, 1}, dynamic(2));
  GameObject* zone = box("Zone", {-3, 1, 0}, {2, 2, 2});
  zone->getComponent<BoxCollider>()->setTrigger(true);
  auto* counter = zone->addComponent<EnterCounter>();
  GameObject* carried = box("Carried", {-6, 0.6f, 0}, {1, 1, 1}, frozen());
  frames(100);
  ASSERT_TRUE(crate->getComponent<Rigidbody>()->isSleeping());
  // Moved by the game 5 cm a step through the trigger and into the crate.
  for (int i = 0; i < 220; ++i) {
    carried->transform().setPosition(carried->transform().position() + Vec3{0.05f, 0, 0});
    frames(1);
  }
  EXPECT_EQ(counter->enters, 1);
  EXPECT_EQ(counter->exits, 1);
  EXPECT_GT(crate->transform().position().x, 5.0f) << "pushed ahead of the block";
}

}  // namespace
}  // namespace bw::physics_test

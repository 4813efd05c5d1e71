// The world's contact manifolds and contact algorithms live in arenas of the
// dispatcher: a manifold made there must be the one Bullet's own dispatcher
// makes, the list of manifolds must stay whole as contacts come and go, and
// a world that goes whole (a map left) must go with every pair still in
// contact, welded bodies, triggers and character capsules among them.
#include <LinearMath/btPoolAllocator.h>

#include <memory>
#include <set>
#include <vector>

#include "PhysicsFixture.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/SphereCollider.h"

namespace bw::physics_test {
namespace {

using physics_detail::BlockArena;
using physics_detail::Dispatcher;

TEST(ContactMemory, AManifoldTakesTheThresholdsBulletsDispatcherGives) {
  btDefaultCollisionConfiguration config;
  btBoxShape small(btVector3(0.1f, 0.1f, 0.1f)), large(btVector3(5, 5, 5));
  btSphereShape ball(0.4f);
  struct Case {
    btCollisionShape* a;
    btCollisionShape* b;
    float processingA, processingB;
    bool relative;
  };
  const Case cases[] = {
      {&small, &large, BT_LARGE_FLOAT, BT_LARGE_FLOAT, true},
      {&large, &ball, 0.05f, 0.2f, true},
      {&ball, &small, 0.3f, 0.01f, false},
  };
  for (const Case& c : cases) {
    btCollisionObject a, b;
    a.setCollisionShape(c.a);
    b.setCollisionShape(c.b);
    a.setContactProcessingThreshold(c.processingA);
    b.setContactProcessingThreshold(c.processingB);
    btCollisionDispatcher bullet(&config);
    Dispatcher ours(&config);
    if (!c.relative) {
      const int relative = btCollisionDispatcher::CD_USE_RELATIVE_CONTACT_BREAKING_THRESHOLD;
      bullet.setDispatcherFlags(bullet.getDispatcherFlags() & ~relative);
      ours.setDispatcherFlags(ours.getDispatcherFlags() & ~relative);
    }
    btPersistentManifold* expected = bullet.getNewManifold(&a, &b);
    btPersistentManifold* got = ours.getNewManifold(&a, &b);
    EXPECT_EQ(got->getBody0(), &a);
    EXPECT_EQ(got->getBody1(), &b);
    EXPECT_EQ(got->getNumContacts(), 0);
    EXPECT_EQ(got->getContactBreakingThreshold(), expected->getContactBreakingThreshold());
    EXPECT_EQ(got->getContactProcessingThreshold(), expected->getContactProcessingThreshold());
    EXPECT_EQ(ours.getNumManifolds(), 1);
    EXPECT_EQ(ours.getManifoldByIndexInternal(0), got);
    bullet.releaseManifold(expected);
    ours.releaseManifold(got);
    EXPECT_EQ(ours.getNumManifolds(), 0);
  }
}

TEST(ContactMemory, AnArenaHandsOutDistinctAlignedSlotsAndTakesBackItsOwn) {
  BlockArena arena(40, 4);  // a new block every four slots
  EXPECT_EQ(arena.slotSize() % 16, 0u);
  std::set<char*> taken;
  std::vector<char*> order;
  for (int i = 0; i < 10; ++i) {
    auto* p = static_cast<char*>(arena.take());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    EXPECT_TRUE(arena.owns(p));
    EXPECT_TRUE(arena.owns(p + arena.slotSize() - 1));
    std::fill(p, p + arena.slotSize(), char(i));  // no two slots overlap: each keeps its bytes
    taken.insert(p);
    order.push_back(p);
  }
  EXPECT_EQ(taken.size(), 10u);
  for (int i = 0; i < 10; ++i)
    for (size_t k = 0; k < arena.slotSize(); ++k) ASSERT_EQ(order[i][k], char(i));
  int elsewhere = 0;
  EXPECT_FALSE(arena.owns(&elsewhere));
  // Given back, slots are taken again before any new one.
  arena.give(order[3]);
  arena.give(order[7]);
  std::set<char*> again{static_cast<char*>(arena.take()), static_cast<char*>(arena.take())};
  EXPECT_EQ(again, (std::set<char*>{order[3], order[7]}));
}

class ContactMemoryWorld : public PhysicsTest {
 protected:
  // Every manifold of the dispatcher knows its place in the list and names
  // two objects Bullet still holds.
  ::testing::AssertionResult manifoldListIsWhole() {
    PhysicsWorld::Impl& w = world().impl();
    std::set<const btCollisionObject*> held;
    for (int i = 0; i < w.world.getNumCollisionObjects(); ++i) held.insert(w.world.getCollisionObjectArray()[i]);
    for (int i = 0; i < w.dispatcher.getNumManifolds(); ++i) {
      btPersistentManifold* m = w.dispatcher.getManifoldByIndexInternal(i);
      if (m->m_index1a != i)
        return ::testing::AssertionFailure() << "manifold " << i << " thinks it is " << m->m_index1a;
      if (!held.count(m->getBody0()) || !held.count(m->getBody1()))
        return ::testing::AssertionFailure() << "manifold " << i << " names an object that is gone";
    }
    return ::testing::AssertionSuccess();
  }
};

TEST_F(ContactMemoryWorld, ManifoldsComeAndGoAsAPileIsDeletedInParts) {
  ground();
  std::vector<GameObject*> boxes;
  // More touching pairs than Bullet's own pools hold would not fit a test's
  // time; a few hundred span many of the arena's blocks.
  for (int i = 0; i < 400; ++i)
    boxes.push_back(box("Crate", {float(i % 10) * 1.02f - 5, 0.5f + float(i / 100) * 1.01f, float(i / 10 % 10) * 1.02f},
                        {1, 1, 1}, dynamic()));
  frames(30);
  PhysicsWorld::Impl& w = world().impl();
  const int full = w.dispatcher.getNumManifolds();
  ASSERT_GT(full, 700);
  ASSERT_TRUE(manifoldListIsWhole());
  // Every third crate, then every other one of the rest: the list shrinks
  // from its middle, and the crates left fall into the gaps and touch anew.
  for (size_t i = 0; i < boxes.size(); i += 3) scene().destroy(boxes[i]);
  frames(2);  // gone at the end of the first frame, out of Bullet in the next
  ASSERT_TRUE(manifoldListIsWhole());
  EXPECT_LT(w.dispatcher.getNumManifolds(), full);
  frames(20);
  ASSERT_TRUE(manifoldListIsWhole());
  for (size_t i = 1; i < boxes.size(); i += 3) scene().destroy(boxes[i]);
  frames(20);
  ASSERT_TRUE(manifoldListIsWhole());
  EXPECT_GT(w.dispatcher.getNumManifolds(), 100);  // the crates left lie on the ground and each other
  for (size_t i = 2; i < boxes.size(); i += 3) scene().destroy(boxes[i]);
  frames(2);
  EXPECT_EQ(w.dispatcher.getNumManifolds(), 0);
  EXPECT_EQ(w.world.getNumCollisionObjects(), 1);  // the ground
  // The arenas' slots serve a new pile as they served the old one.
  for (int i = 0; i < 50; ++i)
    box("Crate", {float(i % 5) * 1.02f, 0.5f + float(i / 5) * 1.01f, 0}, {1, 1, 1}, dynamic());
  frames(30);
  ASSERT_TRUE(manifoldListIsWhole());
  EXPECT_GT(w.dispatcher.getNumManifolds(), 40);
}

TEST_F(ContactMemoryWorld, AMapThatGoesWholeInMidContactLeavesNothingBehind) {
  // Every kind of object a map holds, touching: welded bodies (compounds),
  // triggers on bodies and alone, kinematic and frozen blocks, a character's
  // capsule, a joint. The map goes while all of them touch; each of its
  // components is told, and the next map's world starts empty.
  int bodiesBefore = 0;
  {
    auto map = std::make_unique<Scene>("Map", 2);
    GameObject* g = map->createObject("Ground");
    g->transform().setPosition({0, -0.5f, 0});
    g->addComponent<BoxCollider>(Vec3{100, 1, 100});
    map->createObject("Zone")->addComponent<BoxCollider>(Vec3{6, 6, 6})->setTrigger(true);
    for (int i = 0; i < 60; ++i) {
      GameObject* o = map->createObject("Group");
      o->transform().setPosition({float(i % 6) * 1.3f - 4, 0.6f + float(i / 6) * 1.1f, 0});
      o->addComponent<BoxCollider>();
      // A welded part: the body's shape is a compound of both.
      GameObject* part = map->createObject("Part", o);
      part->transform().setLocalPosition({0, 0, 0.9f});
      part->addComponent<SphereCollider>(0.4f);
      if (i % 5 == 0) map->createObject("Sensor", o)->addComponent<SphereCollider>(0.7f)->setTrigger(true);
      RigidbodyDesc d;
      d.isKinematic = i % 11 == 0;
      o->addComponent<Rigidbody>(d);
    }
    GameObject* frozen = map->createObject("Frozen");
    frozen->transform().setPosition({0, 0.5f, 3});
    frozen->addComponent<BoxCollider>(Vec3{8, 1, 1});
    RigidbodyDesc still;
    still.isKinematic = true;
    frozen->addComponent<Rigidbody>(still);
    GameObject* walker = map->createObject("Walker");
    walker->transform().setPosition({2, 1, -2});
    walker->addComponent<CharacterController>();
    PhysicsWorld& w = PhysicsWorld::of(*map);
    for (int s = 0; s < 40; ++s) w.step(0.02f, {0, -9.81f, 0});
    ASSERT_GT(w.impl().dispatcher.getNumManifolds(), 60);
    bodiesBefore = w.stats().bodies;
  }
  EXPECT_GT(bodiesBefore, 60);
  ground();
  box("Crate", {0, 0.5f, 0}, {1, 1, 1}, dynamic());
  frames(10);
  EXPECT_EQ(world().impl().dispatcher.getNumManifolds(), 1);
  EXPECT_EQ(world().impl().world.getNumCollisionObjects(), 2);
}

// A map whose pile is knocked over, stepped in its own world.
struct KnockedPile {
  std::unique_ptr<Scene> map = std::make_unique<Scene>("Map", 2);
  std::vector<GameObject*> boxes;
  explicit KnockedPile(int count) {
    GameObject* g = map->createObject("Ground");
    g->transform().setPosition({0, -0.5f, 0});
    g->addComponent<BoxCollider>(Vec3{100, 1, 100});
    for (int i = 0; i < count; ++i) {
      GameObject* o = map->createObject("Crate");
      o->transform().setPosition({float(i % 5) * 1.01f, 0.5f + float(i / 5 % 5) * 1.01f, float(i / 25) * 1.01f});
      o->addComponent<BoxCollider>();
      o->addComponent<Rigidbody>();
      boxes.push_back(o);
    }
    GameObject* ball = map->createObject("Ball");
    ball->transform().setPosition({-3, 1, 0.5f});
    ball->addComponent<SphereCollider>(0.5f);
    RigidbodyDesc heavy;
    heavy.mass = 30;
    heavy.velocity = {9, 2, 0};
    ball->addComponent<Rigidbody>(heavy);
    boxes.push_back(ball);
  }
  void step() { PhysicsWorld::of(*map).step(0.02f, {0, -9.81f, 0}); }
};

TEST(ContactMemory, AWorldBuiltAfterABiggerOneWentSimulatesAsAFreshOne) {
  // The first world goes after a busy pile; the second is built on what it
  // left, the third (built while the second lives) from nothing. The same
  // map in both must come out the same to the bit.
  {
    KnockedPile big(250);
    for (int s = 0; s < 60; ++s) big.step();
  }
  KnockedPile after(50), fresh(50);
  for (int s = 0; s < 120; ++s) {
    after.step();
    fresh.step();
  }
  ASSERT_EQ(after.boxes.size(), fresh.boxes.size());
  int moved = 0;
  for (size_t i = 0; i < after.boxes.size(); ++i) {
    const Transform& a = after.boxes[i]->transform();
    const Transform& f = fresh.boxes[i]->transform();
    EXPECT_TRUE(a.position() == f.position()) << "body " << i;
    const Quat p = a.rotation(), q = f.rotation();
    EXPECT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z && p.w == q.w) << "body " << i;
    moved += i < 50 && a.position().y < 0.5f + float(i / 5 % 5) * 1.01f - 0.3f;
  }
  EXPECT_GT(moved, 3) << "the ball knocked the pile over";
}

}  // namespace
}  // namespace bw::physics_test

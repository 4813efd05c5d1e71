// Many bodies and colliders going at once (a map left, a group deleted, a
// blast): they leave the Bullet world together, and the world that is left
// behaves as if each had gone on its own.
#include <map>
#include <memory>
#include <set>
#include <string>

#include "PhysicsFixture.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/PhysicsInternal.h"

namespace bw::physics_test {
namespace {

// Counts the disable and destroy calls of every instance.
class LifeCounter : public Component {
  BW_COMPONENT(LifeCounter)
 public:
  // Shared by all instances, so the totals can still be read once the scene and its components are
  // gone. They carry over from one test to the next, which is why a test zeroes them first.
  static inline int disabled = 0, destroyed = 0;
  void onDisable() override { ++disabled; }
  void onDestroy() override { ++destroyed; }
};
BW_REFLECT(LifeCounter, Component)

class TriggerLog : public Component {
  BW_COMPONENT(TriggerLog)
 public:
  // A multiset keeps repeats, so a call that came twice counts as 2 and fails a comparison with 1.
  std::multiset<std::string> calls;
  void onTriggerEnter(Collider& other) override { calls.insert("enter " + other.gameObject().name()); }
  void onTriggerExit(Collider& other) override { calls.insert("exit " + other.gameObject().name()); }
};
BW_REFLECT(TriggerLog, Component)

class LeavingTogether : public PhysicsTest {
 protected:
  // Every broadphase pair names two objects the world still has, and Bullet
  // holds exactly the objects of living bodies and colliders.
  ::testing::AssertionResult bulletHoldsOnlyTheLiving() {
    PhysicsWorld::Impl& w = world().impl();
    // Gathered from the engine's own records and compared by address alone, so looking up a
    // pointer to a freed object does not read it.
    std::set<const btCollisionObject*> living;
    for (physics_detail::Body* b : w.bodies) {
      if (b->rigid && b->inWorld) living.insert(b->rigid.get());
      // A slot with no Bullet object of its own, or with one that is out of the world, adds
      // nothing to the set.
      for (physics_detail::ColliderSlot* s : b->colliders)
        if (s->object && s->inWorld) living.insert(s->object.get());
    }
    for (physics_detail::ColliderSlot* s : w.standalones)
      if (s->object && s->inWorld) living.insert(s->object.get());
    // Equal counts do not prove that the objects are the same ones; the two loops below look up
    // the pointers themselves.
    if (w.world.getNumCollisionObjects() != static_cast<int>(living.size()))
      return ::testing::AssertionFailure() << "Bullet has " << w.world.getNumCollisionObjects() << " objects, "
                                           << living.size() << " are living";
    btBroadphasePairArray& all = w.broadphase.getOverlappingPairCache()->getOverlappingPairArray();
    for (int i = 0; i < all.size(); ++i)
      for (btBroadphaseProxy* p : {all[i].m_pProxy0, all[i].m_pProxy1})
        if (!living.count(static_cast<const btCollisionObject*>(p->m_clientObject)))
          return ::testing::AssertionFailure() << "a pair names an object that is gone";
    // Bullet keeps its moving bodies in a list apart from its collision objects, so a body could
    // linger here even when the count above agrees.
    for (int i = 0; i < w.world.getNonStaticRigidBodies().size(); ++i)
      if (!living.count(w.world.getNonStaticRigidBodies()[i]))
        return ::testing::AssertionFailure() << "a body that is gone is still simulated";
    return ::testing::AssertionSuccess();
  }
};

TEST_F(LeavingTogether, WhatRestedOnWhatWentFallsAtOnceAndTheRestSleepsOn) {
  ground();
  // Six stacks of two crates, and a crate on a static block.
  struct Stack {
    GameObject *bottom, *top;
  };
  std::vector<Stack> stacks;
  for (int i = 0; i < 6; ++i) {
    // Crates 1 m wide at 3 m spacing leave 2 m between stacks, so no stack touches or wakes its
    // neighbour.
    const float x = 3.0f * i;
    stacks.push_back({box("Bottom" + std::to_string(i), {x, 0.5f, 0}, {1, 1, 1}, dynamic(5)),
                      box("Top" + std::to_string(i), {x, 1.5f, 0}, {1, 1, 1}, dynamic(5))});
  }
  GameObject* block = box("Block", {30, 0.5f, 0});
  GameObject* onBlock = box("OnBlock", {30, 1.5f, 0}, {1, 1, 1}, dynamic(5));
  // Everything must be asleep before the removal. Were a crate still awake, the later check that
  // it was woken would prove nothing.
  frames(250);
  for (const Stack& s : stacks) ASSERT_TRUE(s.top->getComponent<Rigidbody>()->isSleeping());
  ASSERT_TRUE(onBlock->getComponent<Rigidbody>()->isSleeping());
  ASSERT_TRUE(bulletHoldsOnlyTheLiving());

  // In one frame: the bottoms of stacks 0, 2 and 4, the top of stack 1 and
  // the static block.
  for (int i : {0, 2, 4}) scene().destroy(stacks[i].bottom);
  scene().destroy(stacks[1].top);
  scene().destroy(block);
  // A single frame: a crate still asleep after it would hang in the air where its support had
  // been.
  frames(1);
  for (int i : {0, 2, 4}) EXPECT_FALSE(stacks[i].top->getComponent<Rigidbody>()->isSleeping()) << "stack " << i;
  EXPECT_FALSE(onBlock->getComponent<Rigidbody>()->isSleeping());
  // Stack 1 is in neither list: its bottom crate lost only the load on top of it.
  for (int i : {3, 5}) EXPECT_TRUE(stacks[i].top->getComponent<Rigidbody>()->isSleeping()) << "stack " << i;
  // The 1 m drop takes sqrt(2/9.81) = 0.45 s, about 23 steps of 0.02 s, and the rest is for
  // settling.
  frames(60);
  for (int i : {0, 2, 4}) EXPECT_NEAR(stacks[i].top->transform().position().y, 0.5f, 0.05f) << "stack " << i;
  EXPECT_NEAR(onBlock->transform().position().y, 0.5f, 0.05f);
  EXPECT_NEAR(stacks[1].bottom->transform().position().y, 0.5f, 0.02f);
  for (int i : {3, 5}) {
    EXPECT_NEAR(stacks[i].top->transform().position().y, 1.5f, 0.02f) << "stack " << i;
    EXPECT_TRUE(stacks[i].top->getComponent<Rigidbody>()->isSleeping()) << "stack " << i;
  }
  EXPECT_TRUE(bulletHoldsOnlyTheLiving());
  // Six stacks of two and the crate on the block make 13 bodies; three bottoms and one top went,
  // leaving 9. The ground and the block have no Rigidbody and do not count.
  EXPECT_EQ(world().stats().bodies, 9);
}

TEST_F(LeavingTogether, AFloorReplacedInTheSameFrameHoldsWhatLiesOnIt) {
  GameObject* floor = ground();
  GameObject* crate = box("Crate", {0, 0.5f, 0}, {1, 1, 1}, dynamic(5));
  frames(100);
  scene().destroy(floor);
  ground();  // a new one, in the same place, before the old one has gone
  // With no floor under it the crate would fall some 7 m in these 1.2 s.
  frames(60);
  EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.02f);
  EXPECT_TRUE(bulletHoldsOnlyTheLiving());
}

TEST_F(LeavingTogether, ATriggerHearsTheDisabledLeaveAndNothingOfTheDeleted) {
  // The zone reaches 5 m each way and the crates' centres run from -3.5 to 3.5, so each crate
  // starts wholly inside and 0.5 m clear of the next.
  GameObject* zone = box("Zone", {0, 0, 0}, {10, 10, 10});
  zone->getComponent<BoxCollider>()->setTrigger(true);
  auto* log = zone->addComponent<TriggerLog>();
  std::vector<GameObject*> crates;
  for (int i = 0; i < 8; ++i)
    crates.push_back(box("Crate" + std::to_string(i), {float(i) - 3.5f, 0, 0}, {0.5f, 0.5f, 0.5f}, floating()));
  frames(3);
  for (int i = 0; i < 8; ++i) ASSERT_EQ(log->calls.count("enter Crate" + std::to_string(i)), 1u) << i;
  // Even ones deleted, odd ones switched off, in one frame.
  for (int i = 0; i < 8; ++i) {
    if (i % 2 == 0)
      scene().destroy(crates[i]);
    else
      crates[i]->getComponent<BoxCollider>()->setEnabled(false);
  }
  frames(3);
  // Crate 0, deleted, must have no exit; crate 1, switched off, must have exactly one.
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(log->calls.count("exit Crate" + std::to_string(i)), i % 2 ? 1u : 0u) << i;
  EXPECT_TRUE(bulletHoldsOnlyTheLiving());
}

TEST_F(LeavingTogether, AMapThatGoesTellsEveryComponentAndFreesItsWorld) {
  LifeCounter::disabled = LifeCounter::destroyed = 0;
  int counters = 0;
  {
    // The map is a scene apart from the fixture's and is owned by this block, so the closing brace
    // tears down everything in it at once.
    auto map = std::make_unique<Scene>("Map", 2);
    auto counted = [&](GameObject* o) {
      o->addComponent<LifeCounter>();
      ++counters;
      return o;
    };
    GameObject* g = counted(map->createObject("Ground"));
    g->transform().setPosition({0, -0.5f, 0});
    g->addComponent<BoxCollider>(Vec3{100, 1, 100});
    GameObject* zone = counted(map->createObject("Zone"));
    zone->addComponent<BoxCollider>(Vec3{4, 4, 4})->setTrigger(true);
    Rigidbody* last = nullptr;
    for (int i = 0; i < 200; ++i) {
      GameObject* o = counted(map->createObject("Crate"));
      // Ten columns and twenty layers: i = 37 stands in column 7, layer 3, at x = 2.35, y = 3.5.
      o->transform().setPosition({float(i % 10) * 1.05f - 5, 0.5f + float(i / 10), 0});
      o->addComponent<BoxCollider>();
      Rigidbody* rb = o->addComponent<Rigidbody>();
      // A sensor riding on some of them.
      if (i % 7 == 0) counted(map->createObject("Sensor", o))->addComponent<SphereCollider>(0.3f)->setTrigger(true);
      // Pairs welded by a joint.
      if (i % 2 && last) o->addComponent<FixedJoint>()->setConnectedBody(last);
      // Updated for every crate, so an odd one is welded to the even one just before it: 1 to 0, 3
      // to 2, and no crate is in two pairs.
      last = rb;
    }
    PhysicsWorld& w = PhysicsWorld::of(*map);
    for (int s = 0; s < 30; ++s) w.step(0.02f, {0, -9.81f, 0});
    // Makes sure the teardown starts with plenty of live pairs to clear away.
    ASSERT_GT(w.impl().broadphase.getOverlappingPairCache()->getNumOverlappingPairs(), 200);
  }
  // Ground, zone, 200 crates and 29 sensors (i = 0, 7, ... 196) make 231 counters. Equality fails
  // on a total that is short as well as on one with calls too many.
  EXPECT_EQ(LifeCounter::disabled, counters);
  EXPECT_EQ(LifeCounter::destroyed, counters);
}

}  // namespace
}  // namespace bw::physics_test

// The pool behind the physics world's bodies, colliders and joints.
#include "engine/physics/SlotPool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PhysicsFixture.h"

namespace bw::physics_detail {
namespace {

// A record that counts its own lives, so the tests see every construction
// and destruction the pool makes.
struct Tracked {
  static inline int alive = 0;
  explicit Tracked(int v = 0) : value(v) { ++alive; }
  ~Tracked() { --alive; }
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  int value;
};

TEST(SlotPool, CreateHandsOutLiveRecordsFoundByTheirIds) {
  SlotPool<Tracked> pool;
  auto [a, pa] = pool.create(1);
  auto [b, pb] = pool.create(2);
  EXPECT_TRUE(a);
  EXPECT_NE(a, b);
  EXPECT_EQ(pool.get(a), pa);
  EXPECT_EQ(pool.get(b), pb);
  EXPECT_EQ(pool.get(a)->value, 1);
  EXPECT_EQ(pool.get(b)->value, 2);
  EXPECT_EQ(pool.size(), 2u);
  EXPECT_EQ(Tracked::alive, 2);
}

TEST(SlotPool, EmptyAndForeignIdsFindNothing) {
  SlotPool<Tracked> pool;
  EXPECT_FALSE(SlotId{});
  EXPECT_EQ(pool.get(SlotId{}), nullptr);
  EXPECT_EQ(pool.get(SlotId{0, 0}), nullptr);  // no slot 0 yet
  auto [a, pa] = pool.create();
  (void)pa;
  EXPECT_EQ(pool.get(SlotId{a.index + 1, a.generation}), nullptr);
  EXPECT_EQ(pool.get(SlotId{a.index, a.generation + 1}), nullptr);  // a generation not handed out yet
  EXPECT_FALSE(pool.destroy(SlotId{}));
  EXPECT_EQ(pool.size(), 1u);
}

TEST(SlotPool, DestroyEndsTheRecordAndItsIdGoesStale) {
  SlotPool<Tracked> pool;
  auto [a, pa] = pool.create(7);
  (void)pa;
  ASSERT_TRUE(pool.destroy(a));
  EXPECT_EQ(Tracked::alive, 0);
  EXPECT_EQ(pool.get(a), nullptr);
  EXPECT_EQ(pool.size(), 0u);
  // Ending it twice does nothing the second time.
  EXPECT_FALSE(pool.destroy(a));
  EXPECT_EQ(pool.size(), 0u);
}

TEST(SlotPool, ReuseOfASlotBumpsTheGenerationAndTheOldIdStaysStale) {
  SlotPool<Tracked> pool;
  auto [old, po] = pool.create(1);
  (void)po;
  pool.destroy(old);
  auto [fresh, pf] = pool.create(2);
  EXPECT_EQ(fresh.index, old.index);  // the freed slot is taken again
  EXPECT_NE(fresh.generation, old.generation);
  EXPECT_EQ(pool.get(old), nullptr);
  EXPECT_EQ(pool.get(fresh), pf);
  EXPECT_EQ(pf->value, 2);
  // The stale id cannot end the record that now lives in its slot.
  EXPECT_FALSE(pool.destroy(old));
  EXPECT_EQ(pool.get(fresh), pf);
  EXPECT_EQ(Tracked::alive, 1);
}

TEST(SlotPool, EveryReuseOfOneSlotIsANewGeneration) {
  SlotPool<Tracked> pool;
  std::vector<SlotId> past;
  for (int i = 0; i < 5; ++i) {
    auto [id, p] = pool.create(i);
    (void)p;
    for (const SlotId& earlier : past) EXPECT_EQ(pool.get(earlier), nullptr) << i;
    past.push_back(id);
    pool.destroy(id);
  }
  for (size_t i = 1; i < past.size(); ++i) {
    EXPECT_EQ(past[i].index, past[0].index);
    EXPECT_NE(past[i].generation, past[i - 1].generation);
  }
}

TEST(SlotPool, GrowthKeepsIdsValidAndRecordsInPlace) {
  SlotPool<Tracked> pool;
  struct Made {
    SlotId id;
    Tracked* at;
  };
  std::vector<Made> made;
  const int count = 5 * static_cast<int>(SlotPool<Tracked>::kChunkSize) + 3;  // several chunks
  for (int i = 0; i < count; ++i) {
    auto [id, p] = pool.create(i);
    made.push_back({id, p});
  }
  ASSERT_EQ(pool.size(), static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(pool.get(made[i].id), made[i].at) << i;  // not moved: Bullet points into records
    EXPECT_EQ(made[i].at->value, i);
  }
}

TEST(SlotPool, FreedSlotsAreReusedBeforeThePoolGrows) {
  SlotPool<Tracked> pool;
  std::vector<SlotId> ids;
  for (int i = 0; i < 10; ++i) ids.push_back(pool.create(i).first);
  const size_t capacity = pool.capacity();
  for (int i = 0; i < 10; i += 2) pool.destroy(ids[i]);
  for (int i = 0; i < 5; ++i) pool.create(100 + i);
  EXPECT_EQ(pool.capacity(), capacity);
  EXPECT_EQ(pool.size(), 10u);
  for (int i = 1; i < 10; i += 2) EXPECT_EQ(pool.get(ids[i])->value, i);  // the survivors untouched
  for (int i = 0; i < 10; i += 2) EXPECT_EQ(pool.get(ids[i]), nullptr);
}

TEST(SlotPool, RecordsStillAliveEndWithThePool) {
  {
    SlotPool<Tracked> pool;
    for (int i = 0; i < 70; ++i) pool.create(i);
    pool.destroy(SlotId{3, 0});
    EXPECT_EQ(Tracked::alive, 69);
  }
  EXPECT_EQ(Tracked::alive, 0);
}

}  // namespace
}  // namespace bw::physics_detail

// Through the world: bodies that leave and come back while others take their
// freed records each still drive only their own body.

namespace bw::physics_test {
namespace {

TEST_F(PhysicsTest, BodiesThatLeaveAndReturnWhileOthersTakeTheirRecordsKeepTheirOwn) {
  GameObject* a = box("A", {0, 10, 0}, {1, 1, 1}, floating());
  GameObject* b = box("B", {5, 10, 0}, {1, 1, 1}, floating());
  frames(1);
  auto* ra = a->getComponent<Rigidbody>();
  auto* rb = b->getComponent<Rigidbody>();
  ra->setEnabled(false);  // frees A's record
  GameObject* c = box("C", {10, 10, 0}, {1, 1, 1}, floating());  // takes it
  ra->setEnabled(true);   // A gets another
  auto* rc = c->getComponent<Rigidbody>();
  frames(1);
  ASSERT_TRUE(ra->isSimulated() && rb->isSimulated() && rc->isSimulated());
  EXPECT_EQ(world().stats().bodies, 3);
  ra->setVelocity({1, 0, 0});
  rb->setVelocity({0, 2, 0});
  rc->setVelocity({0, 0, 3});
  frames(1);
  EXPECT_TRUE(near(ra->velocity(), {1, 0, 0}, 1e-4f));
  EXPECT_TRUE(near(rb->velocity(), {0, 2, 0}, 1e-4f));
  EXPECT_TRUE(near(rc->velocity(), {0, 0, 3}, 1e-4f));
  EXPECT_TRUE(near(a->transform().position(), {0.02f, 10, 0}, 1e-3f));
  EXPECT_TRUE(near(c->transform().position(), {10, 10, 0.06f}, 1e-3f));
  rc->setEnabled(false);
  frames(1);
  EXPECT_FALSE(rc->isSimulated());
  EXPECT_EQ(world().stats().bodies, 2);
  EXPECT_TRUE(near(ra->velocity(), {1, 0, 0}, 1e-4f));  // A's record untouched by C's end
}

}  // namespace
}  // namespace bw::physics_test

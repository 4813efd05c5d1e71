// The block pool a scene keeps its objects in: every object made is
// constructed and destroyed exactly once, the storage of a destroyed one is
// handed out again, and a constructor that throws leaves nothing taken.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <vector>

#include "engine/scene/BlockPool.h"

namespace bw::test {

namespace {

struct Counted {
  static inline int alive = 0;
  explicit Counted(int v, bool fail = false) : value(v) {
    if (fail) throw std::runtime_error("refused");
    ++alive;
  }
  ~Counted() { --alive; }
  int value;
  double padding[3] = {};
};

}  // namespace

TEST(BlockPool, MakesAndDestroysEachObjectOnceAcrossBlocksAndReusesFreedStorage) {
  {
    BlockPool<Counted, 4> pool;
    std::vector<Counted*> made;
    for (int i = 0; i < 10; ++i) made.push_back(pool.make(i));  // three blocks
    EXPECT_EQ(Counted::alive, 10);
    EXPECT_EQ(std::set<Counted*>(made.begin(), made.end()).size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(made[static_cast<size_t>(i)]->value, i);

    pool.destroy(made[2]);
    pool.destroy(made[7]);
    EXPECT_EQ(Counted::alive, 8);
    // The freed storage comes back before a new block is taken.
    Counted* again1 = pool.make(100);
    Counted* again2 = pool.make(101);
    EXPECT_EQ(std::set<Counted*>({again1, again2}), std::set<Counted*>({made[2], made[7]}));
    EXPECT_EQ(made[3]->value, 3);  // the neighbours are untouched
    EXPECT_EQ(made[6]->value, 6);

    // A constructor that throws takes no storage.
    pool.destroy(again1);
    EXPECT_THROW(pool.make(5, true), std::runtime_error);
    EXPECT_EQ(pool.make(200), again1);
    EXPECT_EQ(Counted::alive, 10);

    for (Counted* c : {made[0], made[1], made[3], made[4], made[5], made[6], made[8], made[9], again1, again2})
      pool.destroy(c);
  }
  EXPECT_EQ(Counted::alive, 0);
}

}  // namespace bw::test

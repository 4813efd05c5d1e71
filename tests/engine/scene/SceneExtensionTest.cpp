#include <gtest/gtest.h>

#include "engine/scene/Scene.h"

namespace bw::test {

namespace {

struct Counter : SceneExtension {
  explicit Counter(Scene&) {}
  int hits = 0;
};

// Reports, as it goes, whether the scene still hands out a Counter.
struct Watcher : SceneExtension {
  explicit Watcher(Scene& s) : scene(s) {}
  ~Watcher() override { *sawCounter = scene.findExtension<Counter>() != nullptr; }
  Scene& scene;
  bool* sawCounter = nullptr;
};

}  // namespace

// One extension of each kind per scene, made on first use and the same one
// after; another scene has its own.
TEST(SceneExtension, OnePerKindAndScene) {
  Scene a("A"), b("B");
  EXPECT_EQ(a.findExtension<Counter>(), nullptr);
  Counter& first = a.extension<Counter>();
  first.hits = 3;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(&a.extension<Counter>(), &first);
    EXPECT_EQ(a.findExtension<Counter>(), &first);
  }
  EXPECT_EQ(b.findExtension<Counter>(), nullptr);
  Counter& other = b.extension<Counter>();
  EXPECT_NE(&other, &first);
  EXPECT_EQ(other.hits, 0);
  EXPECT_EQ(a.extension<Counter>().hits, 3);
  EXPECT_EQ(a.findExtension<Watcher>(), nullptr);
}

// Extensions go newest first; one that asks for an extension already gone
// is told there is none (never handed the one just destroyed).
TEST(SceneExtension, TeardownHandsOutNoDestroyedExtension) {
  bool sawCounter = true;
  {
    Scene s("S");
    s.extension<Watcher>().sawCounter = &sawCounter;
    s.extension<Counter>();
    EXPECT_NE(s.findExtension<Counter>(), nullptr);  // looked up once: remembered
  }
  EXPECT_FALSE(sawCounter);
}

}  // namespace bw::test

// A scene's objects by id while they come and go: what is alive is found by
// id, what was destroyed is not, tag searches list the living in creation
// order, and the count follows, whether few go at once or most of them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/EngineFixture.h"

namespace bw::test {

namespace {

class ObjectsByIdTest : public EngineTest {
 protected:
  GameObject* crate(Scene& s, int n) {
    GameObject* o = s.createObject("crate" + std::to_string(n));
    o->setTag("Crate");
    made_.push_back({o->id(), o, true});
    return o;
  }
  // Every object made so far against the scene's answers.
  void expectTheLivingFound(const std::string& when) {
    std::vector<GameObject*> living;
    for (const Made& m : made_) {
      EXPECT_EQ(Scene::objectById(m.id), m.alive ? m.object : nullptr) << when << ", object " << m.id;
      if (m.alive) living.push_back(m.object);
    }
    EXPECT_EQ(scene().findObjectsWithTag("Crate"), living) << when;
    EXPECT_EQ(scene().findWithTag("Crate"), living.empty() ? nullptr : living.front()) << when;
    EXPECT_EQ(scene().objectCount(), living.size()) << when;
  }
  struct Made {
    uint32_t id;
    GameObject* object;
    bool alive;
  };
  std::vector<Made> made_;
};

}  // namespace

TEST_F(ObjectsByIdTest, TheLivingAreFoundAndTheDestroyedAreNotAsFewOrManyGo) {
  for (int i = 0; i < 40; ++i) crate(scene(), i);
  expectTheLivingFound("made");
  // Each round destroys these (indices into everything made so far), then
  // makes `thenMake` more: one alone, a few, a large share at once, most of
  // what is left, and a round among objects made after the others went.
  struct Round {
    std::vector<int> destroy;
    int thenMake;
  };
  const std::vector<Round> rounds = {
      {{39}, 0},
      {{0, 7, 8, 20}, 0},
      {{1, 2, 3, 4, 5, 6}, 3},
      {{9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 22, 23}, 2},
      {{41, 24}, 4},
      {{45}, 1},
  };
  for (size_t r = 0; r < rounds.size(); ++r) {
    for (int i : rounds[r].destroy) {
      scene().destroy(made_[static_cast<size_t>(i)].object);
      made_[static_cast<size_t>(i)].alive = false;
    }
    frames(1);
    for (int k = 0; k < rounds[r].thenMake; ++k) crate(scene(), static_cast<int>(made_.size()));
    expectTheLivingFound("round " + std::to_string(r));
  }
}

TEST_F(ObjectsByIdTest, ObjectsOfEveryLiveSceneAreFoundAndThoseOfAGoneSceneAreNot) {
  GameObject* here = crate(scene(), 0);
  auto other = std::make_unique<Scene>("Other", 9);
  GameObject* there = other->createObject("there");
  GameObject* later = crate(scene(), 1);  // ids of the two scenes interleave
  const uint32_t thereId = there->id();
  EXPECT_EQ(Scene::objectById(here->id()), here);
  EXPECT_EQ(Scene::objectById(thereId), there);
  EXPECT_EQ(Scene::objectById(later->id()), later);
  other.reset();
  EXPECT_EQ(Scene::objectById(thereId), nullptr);
  EXPECT_EQ(Scene::objectById(later->id()), later);
  EXPECT_EQ(Scene::objectById(0), nullptr);
}

}  // namespace bw::test

// Bodies that come to rest fall asleep and wake when their support goes;
// bodies made overlapping push apart gently; bodies that fall off the map
// leave the scene.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "PhysicsFixture.h"
#include "engine/scene/SceneFile.h"

namespace bw::physics_test {
namespace {

class RestAndFall : public PhysicsTest {};

TEST_F(RestAndFall, ASleepingBodyWakesAndFallsWhenItsSupportIsRemoved) {
  ground();
  GameObject* support = box("Support", {0, 0.5f, 0}, {1, 1, 1}, dynamic(5));
  GameObject* top = box("Top", {0, 1.5f, 0}, {1, 1, 1}, dynamic(5));
  frames(250);
  auto* rb = top->getComponent<Rigidbody>();
  ASSERT_TRUE(rb->isSleeping()) << "the stack comes to rest";
  scene().destroy(support);
  frames(1);
  EXPECT_FALSE(rb->isSleeping());
  frames(60);
  EXPECT_NEAR(top->transform().position().y, 0.5f, 0.05f) << "it fell onto the ground";
}

TEST_F(RestAndFall, ACarriedBodyStaysAwakeWhileHeldStill) {
  ground();
  GameObject* o = box("Held", {0, 1.5f, 0}, {0.5f, 0.5f, 0.5f}, dynamic(3));
  auto* rb = o->getComponent<Rigidbody>();
  // Held in the air the way the gravity gun holds it: a speed towards the
  // hold point every frame, tiny once it is there.
  for (int i = 0; i < 300; ++i) {
    Vec3 error = Vec3{0, 1.5f, 0} - o->transform().position();
    rb->setVelocity(error * 10.0f + Vec3{0, 1e-4f, 0});
    frames(1);
  }
  EXPECT_FALSE(rb->isSleeping());
  EXPECT_NEAR(o->transform().position().y, 1.5f, 0.05f);
}

TEST_F(RestAndFall, OverlappingBodiesSeparateWithoutFlyingApart) {
  struct Case {
    const char* what;
    Vec3 offset;  // of the second 1 m box from the first, which rests on the ground
    float mass;
  };
  const Case cases[] = {
      {"half inside, side by side", {0.5f, 0, 0}, 10},
      {"nearly coincident", {0.05f, 0.05f, 0.02f}, 10},
      {"a light box deep in a heavy one", {0.2f, 0.2f, 0}, 0.5f},
  };
  ground(0, 200);
  std::vector<std::pair<GameObject*, GameObject*>> pairs;
  for (size_t i = 0; i < std::size(cases); ++i) {
    Vec3 at{i * 10.0f, 0.5f, 0};
    pairs.push_back({box("A", at, {1, 1, 1}, dynamic(10)), box("B", at + cases[i].offset, {1, 1, 1}, dynamic(cases[i].mass))});
  }
  std::vector<float> fastest(std::size(cases), 0.0f);
  for (int f = 0; f < 150; ++f) {
    frames(1);
    for (size_t i = 0; i < pairs.size(); ++i)
      for (GameObject* o : {pairs[i].first, pairs[i].second})
        fastest[i] = std::max(fastest[i], o->getComponent<Rigidbody>()->velocity().length());
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_LT(fastest[i], 3.0f) << "m/s at most while they part";
    Vec3 pa = pairs[i].first->transform().position(), pb = pairs[i].second->transform().position();
    float apart = std::max({std::fabs(pa.x - pb.x), std::fabs(pa.y - pb.y), std::fabs(pa.z - pb.z)});
    EXPECT_GT(apart, 0.9f) << "no longer inside each other";
  }
}

TEST_F(RestAndFall, BodiesBelowTheFallDepthAreRemovedWithALogLine) {
  scene().setFallDepth(-50);
  GameObject* falling = box("Falling", {0, -45, 0}, {1, 1, 1}, dynamic());
  GameObject* above = box("Above", {10, -45, 0}, {1, 1, 1}, floating());
  GameObject* child = object("Passenger", {0, 0, 0}, falling);
  GameObject* keeper = box("BroughtBackByTheGame", {20, -45, 0}, {1, 1, 1}, dynamic());
  keeper->getComponent<Rigidbody>()->setRemoveBelowFallDepth(false);
  Ref<GameObject> fallingRef(falling), aboveRef(above), childRef(child), keeperRef(keeper);
  frames(200);  // 4 s: the dynamic one is far below -50, the floating one stays at -45
  EXPECT_EQ(fallingRef.get(), nullptr) << "removed";
  EXPECT_EQ(childRef.get(), nullptr) << "with what it carried";
  EXPECT_NE(aboveRef.get(), nullptr) << "a body above the depth is kept";
  ASSERT_NE(keeperRef.get(), nullptr) << "a body not to be removed is kept";
  EXPECT_LT(keeper->transform().position().y, -50.0f) << "and goes on falling";
  EXPECT_EQ(log_.count("\"Falling\" fell below -50 m and is removed"), 1);
  EXPECT_EQ(world().stats().removedBelow, 1);
  EXPECT_EQ(world().stats().bodies, 2);
}

TEST_F(RestAndFall, TheFallDepthComesFromTheSceneFile) {
  struct Case {
    const char* doc;
    float depth;
    bool warned;
  };
  const Case cases[] = {
      {R"({"objects": []})", Scene::kDefaultFallDepth, false},
      {R"({"fall_depth": -40, "objects": []})", -40, false},
      {R"({"fall_depth": "deep", "objects": []})", Scene::kDefaultFallDepth, true},
      {R"({"fall_depth": 1e30, "objects": []})", Scene::kDefaultFallDepth, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.doc);
    Scene s("Map", 3);
    log_.clear();
    EXPECT_TRUE(buildScene(s, json::parse(c.doc), engine_.templates(), "Map"));
    EXPECT_EQ(s.fallDepth(), c.depth);
    EXPECT_EQ(log_.contains("\"fall_depth\" must be a height"), c.warned);
  }
}

}  // namespace
}  // namespace bw::physics_test

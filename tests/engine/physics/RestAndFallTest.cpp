// Bodies that come to rest fall asleep and wake when their support goes;
// bodies made overlapping push apart gently; bodies that fall off the map
// leave the scene.
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "PhysicsFixture.h"
#include "engine/scene/SceneFile.h"

namespace bw::physics_test {
namespace {

// Runs bodies for seconds of simulated time, at 0.02 s a frame, and checks how they end up:
// asleep, awake, apart or removed. Many tests first let things settle, then change one thing and
// look again, so the frame counts matter: too few and a body is still moving when its sleep is
// checked. The limits are loose where contacts decide the result and exact where a setting is read
// back. Each test gets its own engine and scene from the fixture, and loops that reuse a spot
// destroy the old object first.
class RestAndFall : public PhysicsTest {};

TEST_F(RestAndFall, ASleepingBodyWakesAndFallsWhenItsSupportIsRemoved) {
  ground();
  GameObject* support = box("Support", {0, 0.5f, 0}, {1, 1, 1}, dynamic(5));
  GameObject* top = box("Top", {0, 1.5f, 0}, {1, 1, 1}, dynamic(5));
  // 5 s for the stack to settle. The test means nothing unless the top box is asleep before its
  // support goes, hence the assertion below.
  frames(250);
  auto* rb = top->getComponent<Rigidbody>();
  ASSERT_TRUE(rb->isSleeping()) << "the stack comes to rest";
  scene().destroy(support);
  frames(1);
  EXPECT_FALSE(rb->isSleeping());
  // 1.2 s, while a free fall of the 1 m to the ground takes about 0.45 s.
  frames(60);
  EXPECT_NEAR(top->transform().position().y, 0.5f, 0.05f) << "it fell onto the ground";
}

TEST_F(RestAndFall, APoseWrittenAgainUnchangedLeavesASleepingBodyAsleepAndASmallTurnStillApplies) {
  ground();
  GameObject* crate = box("Crate", {0, 0.5f, 0}, {1, 1, 1}, dynamic(5));
  // Turned by 30 degrees so that the rotation written back below is not simply the identity.
  crate->transform().setRotation(Quat::euler(0, 30, 0));
  frames(250);
  auto* rb = crate->getComponent<Rigidbody>();
  ASSERT_TRUE(rb->isSleeping());
  // Game code that writes a pose every frame, the one the body already has.
  for (int i = 0; i < 30; ++i) {
    crate->transform().setPosition(crate->transform().position());
    crate->transform().setRotation(crate->transform().rotation());
    frames(1);
  }
  EXPECT_TRUE(rb->isSleeping()) << "nothing moved, so nothing woke it";
  // A turn of a hundredth of a degree is a turn: the body takes it.
  const Quat turned = crate->transform().rotation() * Quat::euler(0, 0.01f, 0);
  // Together with the loop above this bounds the check for a changed pose from both sides: the
  // same pose must not count as a move, yet a turn of 0.01 degrees must.
  crate->transform().setRotation(turned);
  frames(1);
  EXPECT_FALSE(rb->isSleeping());
}

TEST_F(RestAndFall, APileOfStackedCompoundsFallsAsleep) {
  // 36 beds (a frame and a headboard each) dropped four layers deep at
  // random headings: within 10 s the whole pile sleeps. With Bullet's 2 s
  // delay a slip somewhere in the pile kept it awake.
  ground();
  // A fixed seed, so a failure can be repeated with the same headings.
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> heading(0, 360);
  std::vector<Rigidbody*> beds;
  for (int i = 0; i < 36; ++i) {
    // Nine beds to a layer in a 3 by 3 grid. Bed 14 is in layer 1 with k = 5, so it starts at x =
    // 5, y = 3, z = 2.5.
    int layer = i / 9, k = i % 9;
    GameObject* o = object("Bed", {(k % 3) * 2.5f, 1.0f + layer * 2.0f, (k / 3) * 2.5f});
    o->transform().setRotation(Quat::euler({0, heading(rng), 0}));
    // Both boxes are on one object with one body, so a bed moves as a single rigid shape.
    o->addComponent<BoxCollider>(Vec3{1, 0.4f, 2}, Vec3{0, 0.275f, 0});
    o->addComponent<BoxCollider>(Vec3{1, 0.8f, 0.06f}, Vec3{0, 0.5f, 0.97f});
    beds.push_back(o->addComponent<Rigidbody>(dynamic(50)));
  }
  frames(500);
  int asleep = 0;
  for (Rigidbody* rb : beds) asleep += rb->isSleeping();
  EXPECT_EQ(asleep, 36) << "beds asleep after 10 s";
  // Asks the world as well as the bodies, so the counter is checked too. The ground has no
  // Rigidbody.
  EXPECT_EQ(world().stats().awakeBodies, 0);
}

TEST_F(RestAndFall, RollingFrictionBringsARollingBodyToRest) {
  struct Case {
    const char* what;
    float rollingFriction;  // m
    bool comesToRest;
  };
  const Case cases[] = {{"no rolling friction: rolls on", 0.0f, false}, {"the big ball's", 0.14f, true}};
  // At 3 m/s for 8 s a ball covers 24 m at most, so neither can reach the edge of the slab.
  ground(0, 400);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* o = object("Ball", {0, 0.5f, 0});
    o->addComponent<SphereCollider>(0.5f);
    RigidbodyDesc d = dynamic(15);
    d.rollingFriction = c.rollingFriction;
    // It starts with speed but no spin, so it slides until friction has set it turning. A solid
    // ball then keeps 5/7 of its speed, about 2.1 m/s, which is why the free ball is expected to
    // stay above 1.5.
    d.velocity = {3, 0, 0};
    auto* rb = o->addComponent<Rigidbody>(d);
    frames(400);  // 8 s
    EXPECT_EQ(rb->isSleeping(), c.comesToRest);
    EXPECT_GT(o->transform().position().x, 2.0f) << "it rolled first";
    if (!c.comesToRest) {
      EXPECT_GT(rb->velocity().length(), 1.5f) << "m/s: the slide turned into rolling";
    }
    scene().destroy(o);
    frames(1);
  }
}

TEST_F(RestAndFall, RollingFrictionRefusesWhatIsNotANumber) {
  GameObject* o = box("Box", {0, 0.5f, 0}, {1, 1, 1}, dynamic());
  auto* rb = o->getComponent<Rigidbody>();
  rb->setRollingFriction(0.1f);
  // NaN is refused and leaves the 0.1 in place, while finite values out of range are clamped: -1
  // becomes 0 and 50 becomes the maximum. The value set first is not zero, so keeping it can be
  // told from a reset.
  rb->setRollingFriction(std::nanf(""));
  EXPECT_EQ(rb->rollingFriction(), 0.1f);
  rb->setRollingFriction(-1);
  EXPECT_EQ(rb->rollingFriction(), 0.0f);
  rb->setRollingFriction(50);
  EXPECT_EQ(rb->rollingFriction(), Rigidbody::kMaxRollingFriction);
}

TEST_F(RestAndFall, ACarriedBodyStaysAwakeWhileHeldStill) {
  ground();
  GameObject* o = box("Held", {0, 1.5f, 0}, {0.5f, 0.5f, 0.5f}, dynamic(3));
  auto* rb = o->getComponent<Rigidbody>();
  // Held in the air the way the gravity gun holds it: a speed towards the
  // hold point every frame, tiny once it is there.
  for (int i = 0; i < 300; ++i) {
    Vec3 error = Vec3{0, 1.5f, 0} - o->transform().position();
    // The speed is proportional to the distance from the hold point. One step of gravity takes off
    // about 0.2 m/s, so the box hangs where 10 * error makes up for it, about 2 cm low, inside the
    // 5 cm allowed. The small upward term keeps the speed set from being exactly zero at the hold
    // point.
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
    // The pairs stand 10 m apart so that they do not disturb each other, and all are stepped
    // together.
    Vec3 at{i * 10.0f, 0.5f, 0};
    pairs.push_back({box("A", at, {1, 1, 1}, dynamic(10)), box("B", at + cases[i].offset, {1, 1, 1}, dynamic(cases[i].mass))});
  }
  std::vector<float> fastest(std::size(cases), 0.0f);
  for (int f = 0; f < 150; ++f) {
    // Sampled after every step, because the burst of speed as two boxes part is short and would be
    // gone by the end.
    frames(1);
    for (size_t i = 0; i < pairs.size(); ++i)
      for (GameObject* o : {pairs[i].first, pairs[i].second})
        fastest[i] = std::max(fastest[i], o->getComponent<Rigidbody>()->velocity().length());
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_LT(fastest[i], 3.0f) << "m/s at most while they part";
    Vec3 pa = pairs[i].first->transform().position(), pb = pairs[i].second->transform().position();
    // Two upright 1 m boxes are clear of each other once their centres are 1 m apart along any one
    // axis, so the largest of the three differences counts. The nearly coincident pair starts at
    // 0.05. The limit of 0.9 leaves room for a slight overlap or tilt.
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
  // Falls just like the first box, so this setting is the only reason it is still there at the
  // end.
  keeper->getComponent<Rigidbody>()->setRemoveBelowFallDepth(false);
  // Held through Ref because a removed object leaves its raw pointer dangling, while the Ref then
  // gives null. The keeper's raw pointer is used below only after its Ref has been found alive.
  Ref<GameObject> fallingRef(falling), aboveRef(above), childRef(child), keeperRef(keeper);
  frames(200);  // 4 s: the dynamic one is far below -50, the floating one stays at -45
  EXPECT_EQ(fallingRef.get(), nullptr) << "removed";
  EXPECT_EQ(childRef.get(), nullptr) << "with what it carried";
  EXPECT_NE(aboveRef.get(), nullptr) << "a body above the depth is kept";
  ASSERT_NE(keeperRef.get(), nullptr) << "a body not to be removed is kept";
  EXPECT_LT(keeper->transform().position().y, -50.0f) << "and goes on falling";
  EXPECT_EQ(log_.count("\"Falling\" fell below -50 m and is removed"), 1);
  // One, although two objects went: the passenger has no body of its own. The two bodies left are
  // the floating box and the keeper.
  EXPECT_EQ(world().stats().removedBelow, 1);
  EXPECT_EQ(world().stats().bodies, 2);
}

TEST_F(RestAndFall, TheFallDepthComesFromTheSceneFile) {
  struct Case {
    const char* doc;
    float depth;
    bool warned;
  };
  // A missing key gives the default silently, while a wrong type or an absurd height gives the
  // default with a warning. 1e30 is a finite number, so checking for NaN and infinity alone would
  // let it in.
  const Case cases[] = {
      {R"({"objects": []})", Scene::kDefaultFallDepth, false},
      {R"({"fall_depth": -40, "objects": []})", -40, false},
      {R"({"fall_depth": "deep", "objects": []})", Scene::kDefaultFallDepth, true},
      {R"({"fall_depth": 1e30, "objects": []})", Scene::kDefaultFallDepth, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.doc);
    Scene s("Map", 3);
    // The log belongs to the fixture and lasts through the loop, so without this a warning from
    // one row would still be found in the next.
    log_.clear();
    // Still true for the bad values: a wrong depth does not stop the scene from being built.
    EXPECT_TRUE(buildScene(s, json::parse(c.doc), engine_.templates(), "Map"));
    EXPECT_EQ(s.fallDepth(), c.depth);
    EXPECT_EQ(log_.contains("\"fall_depth\" must be a height"), c.warned);
  }
}

}  // namespace
}  // namespace bw::physics_test

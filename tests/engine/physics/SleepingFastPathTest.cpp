// A world at rest is cheap with the fast paths on (sleeping bodies not
// damped and predicted, contacts between sleeping bodies passed over): the
// scenes a player meets around sleeping bodies come out the same with them
// off. Each scene runs twice in a fresh map, once each way.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PhysicsFixture.h"

namespace bw::physics_test {
namespace {

class StayCounter : public Component {
  BW_COMPONENT(StayCounter)
 public:
  std::map<std::string, int> enters, stays, exits;
  void onTriggerEnter(Collider& other) override { ++enters[other.gameObject().name()]; }
  void onTriggerStay(Collider& other) override { ++stays[other.gameObject().name()]; }
  void onTriggerExit(Collider& other) override { ++exits[other.gameObject().name()]; }
};
BW_REFLECT(StayCounter, Component)

using Map = FastPathMap;

// What a player would notice of a run: where each named body ended, and
// which moved.
struct Outcome {
  std::vector<Vec3> positions;
  std::vector<bool> moved;
  std::vector<float> shove;  // metres from where it started
};

class SleepingFastPath : public PhysicsTest {};

void expectSame(const Outcome& plain, const Outcome& fast, float tolerance) {
  ASSERT_EQ(plain.positions.size(), fast.positions.size());
  for (size_t i = 0; i < plain.positions.size(); ++i) {
    EXPECT_TRUE(near(fast.positions[i], plain.positions[i], tolerance)) << "body " << i;
    EXPECT_EQ(fast.moved[i], plain.moved[i]) << "body " << i;
  }
}

Outcome pileHitByAThrownBox(bool fast) {
  Map map(fast);
  std::vector<GameObject*> pile = map.pile({0, 0, 0}, 4);
  map.steps(200);
  EXPECT_TRUE(map.allAsleep(pile)) << (fast ? "fast" : "plain");
  std::vector<Vec3> start;
  for (GameObject* o : pile) start.push_back(o->transform().position());
  GameObject* thrown = map.box("Thrown", {-4, 1.5f, 1.5f}, {1, 1, 1}, 10);
  thrown->getComponent<Rigidbody>()->setVelocity({8, 0, 0});
  map.steps(150);
  Outcome out;
  for (size_t i = 0; i < pile.size(); ++i) {
    out.positions.push_back(pile[i]->transform().position());
    out.shove.push_back((pile[i]->transform().position() - start[i]).length());
    out.moved.push_back(out.shove.back() > 0.05f);
  }
  out.positions.push_back(thrown->transform().position());
  out.moved.push_back(true);
  out.shove.push_back(0);
  return out;
}

TEST_F(SleepingFastPath, APileWokenByAThrownBoxIsShovedTheSameWay) {
  Outcome plain = pileHitByAThrownBox(false), fast = pileHitByAThrownBox(true);
  ASSERT_EQ(plain.positions.size(), fast.positions.size());
  // The face it hits is shoved, and every box, the thrown one too, ends
  // where the plain path puts it: the fast paths skip work, not physics.
  int moved = 0;
  for (size_t i = 0; i < plain.positions.size(); ++i) {
    moved += plain.moved[i];
    EXPECT_TRUE(near(fast.positions[i], plain.positions[i], 1e-5f)) << "box " << i;
  }
  EXPECT_GE(moved, 5);
}

Outcome stackLosesItsSupport(bool fast) {
  Map map(fast);
  GameObject* base = map.box("Base", {0, 0.5f, 0}, {1, 1, 1}, 5);
  std::vector<GameObject*> stack{base};
  for (int i = 1; i < 5; ++i) stack.push_back(map.box("Crate", {0, 0.5f + i * 1.0f, 0}, {1, 1, 1}, 5));
  map.steps(200);
  EXPECT_TRUE(map.allAsleep(stack)) << (fast ? "fast" : "plain");
  map.scene->destroy(base);
  map.scene->flushDestroyed();
  map.steps(100);
  Outcome out;
  for (size_t i = 1; i < stack.size(); ++i) {
    out.positions.push_back(stack[i]->transform().position());
    out.moved.push_back(true);
  }
  return out;
}

TEST_F(SleepingFastPath, ASleepingStackWhoseSupportIsDeletedComesDownTheSameWay) {
  Outcome plain = stackLosesItsSupport(false), fast = stackLosesItsSupport(true);
  ASSERT_EQ(plain.positions.size(), 4u);
  // Each crate came down by one box height.
  for (size_t i = 0; i < plain.positions.size(); ++i) EXPECT_NEAR(plain.positions[i].y, 0.5f + i * 1.0f, 0.05f);
  expectSame(plain, fast, 0.02f);
}

struct TriggerRun {
  int staysAsleep = 0, exitsAsleep = 0, exitsAfterPush = 0;
  bool sleptInside = false;
  Vec3 end;
};

TriggerRun crateRestingInATrigger(bool fast) {
  Map map(fast);
  GameObject* zone = map.box("Zone", {0, 1, 0}, {4, 2, 4});
  zone->getComponent<BoxCollider>()->setTrigger(true);
  auto* counter = zone->addComponent<StayCounter>();
  GameObject* crate = map.box("Crate", {0, 0.5f, 0}, {1, 1, 1}, 5);
  map.steps(100);
  TriggerRun run;
  run.sleptInside = crate->getComponent<Rigidbody>()->isSleeping();
  const int staysBefore = counter->stays["Crate"];
  map.steps(50);
  run.staysAsleep = counter->stays["Crate"] - staysBefore;
  run.exitsAsleep = counter->exits["Crate"];
  // Pushed out of it.
  crate->getComponent<Rigidbody>()->setVelocity({6, 0, 0});
  map.steps(60);
  run.exitsAfterPush = counter->exits["Crate"];
  run.end = crate->transform().position();
  return run;
}

TEST_F(SleepingFastPath, ATriggerHearsABodySleepingInItStayAndThenLeave) {
  TriggerRun plain = crateRestingInATrigger(false), fast = crateRestingInATrigger(true);
  for (const TriggerRun* r : {&plain, &fast}) {
    EXPECT_TRUE(r->sleptInside);
    EXPECT_EQ(r->staysAsleep, 50) << "a stay every step while it sleeps";
    EXPECT_EQ(r->exitsAsleep, 0);
    EXPECT_EQ(r->exitsAfterPush, 1);
  }
  EXPECT_TRUE(near(fast.end, plain.end, 0.01f));
}

struct TeleportRun {
  bool hitAtNewPlace = false, hitAtOldPlace = false;
  Vec3 end;
};

TeleportRun sleepingCrateMovedByTheGame(bool fast) {
  Map map(fast);
  GameObject* crate = map.box("Crate", {0, 0.5f, 0}, {1, 1, 1}, 5);
  GameObject* shelf = map.box("Shelf", {10, 2, 0}, {3, 0.2f, 3});
  map.steps(100);
  EXPECT_TRUE(crate->getComponent<Rigidbody>()->isSleeping());
  // Put on the shelf by the game while asleep, and the shelf raised a little.
  crate->transform().setPosition({10, 2.6f, 0});
  shelf->transform().setPosition({10, 2.05f, 0});
  map.steps(50);
  TeleportRun run;
  run.hitAtNewPlace = Physics::raycast(*map.scene, {10, 10, 0}, {0, -1, 0}).has_value() &&
                      Physics::raycast(*map.scene, {10, 10, 0}, {0, -1, 0})->gameObject == crate;
  run.hitAtOldPlace = Physics::raycast(*map.scene, {0, 10, 0}, {0, -1, 0})->gameObject == crate;
  run.end = crate->transform().position();
  return run;
}

TEST_F(SleepingFastPath, ASleepingBodyTheGameMovesIsFoundWhereItWasPut) {
  TeleportRun plain = sleepingCrateMovedByTheGame(false), fast = sleepingCrateMovedByTheGame(true);
  for (const TeleportRun* r : {&plain, &fast}) {
    EXPECT_TRUE(r->hitAtNewPlace);
    EXPECT_FALSE(r->hitAtOldPlace);
    EXPECT_NEAR(r->end.y, 2.15f + 0.5f, 0.03f) << "it lies on the raised shelf";
  }
  EXPECT_TRUE(near(fast.end, plain.end, 0.01f));
}

}  // namespace
}  // namespace bw::physics_test

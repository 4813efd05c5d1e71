// A world at rest is not simulated with the fast paths on (Bullet's step
// would change nothing): the scenes a player meets around a sleeping pile
// come out the same with the fast paths off, and with them on the same to
// the bit as when every step is simulated; the fast runs did skip steps.
// With every step simulated, the other fast paths (the deep-contact scan
// passing over two sleeping bodies, sleeping bodies not predicted, the
// nested-pose pass) leave the poses the plain path's to the bit.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PhysicsFixture.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsInternal.h"

namespace bw::physics_test {
namespace {

class RestStayCounter : public Component {
  BW_COMPONENT(RestStayCounter)
 public:
  int enters = 0, stays = 0, exits = 0;
  void onTriggerEnter(Collider&) override { ++enters; }
  void onTriggerStay(Collider&) override { ++stays; }
  void onTriggerExit(Collider&) override { ++exits; }
};
BW_REFLECT(RestStayCounter, Component)

// Acts inside every step, as a parked car's suspension does: pushes one box
// along a little each step once armed.
struct Nudger : PhysicsWorld::StepHook {
  Rigidbody* box = nullptr;
  bool armed = false;
  void beforeSimulation(PhysicsWorld&, float) override {
    if (armed && box) box->addForce({30, 0, 0});
  }
};

// The map with the skip of whole steps at rest on or off alone.
struct RestMap : FastPathMap {
  RestMap(bool fast, bool restSteps) : FastPathMap(fast) { world().impl().restSteps = restSteps; }
};

struct RestRun {
  std::vector<Vec3> positions;
  std::vector<Quat> rotations;
  std::vector<Vec3> start;
  uint64_t restSteps = 0;
  int stays = 0, enters = 0, exits = 0;
  bool asleepBefore = false;
};

class RestStepParity : public PhysicsTest {};

// The pile settles, lies idle, then meets what the scene does to it.
enum class Scene_ { ThrownBox, GravitySideways, CrateInTrigger, PlayerWalksIn, KinematicPusher, PushedByTheGame, StepHook };

enum class Way { Plain, FastEveryStep, Fast };

RestRun play(Scene_ which, Way way) {
  RestMap map(way != Way::Plain, way == Way::Fast);
  std::vector<GameObject*> pile = map.pile({0, 0, 0}, 3);
  RestStayCounter* counter = nullptr;
  if (which == Scene_::CrateInTrigger) {
    GameObject* zone = map.scene->createObject("Zone");
    zone->transform().setPosition({1, 1.5f, 1});
    zone->addComponent<BoxCollider>(Vec3{0.5f, 0.5f, 0.5f})->setTrigger(true);
    counter = zone->addComponent<RestStayCounter>();
  }
  CharacterController* player = nullptr;
  if (which == Scene_::PlayerWalksIn) {
    GameObject* o = map.scene->createObject("Player");
    o->transform().setPosition({-3, 1.05f, 1});
    player = o->addComponent<CharacterController>();
    player->setRadius(0.4f);
    player->setHeight(2.0f);
  }
  GameObject* pusher = nullptr;
  if (which == Scene_::KinematicPusher) {
    pusher = map.box("Pusher", {-3, 0.5f, 1}, {1, 1, 1}, 5);
    pusher->getComponent<Rigidbody>()->setKinematic(true);
  }
  Nudger nudger;
  if (which == Scene_::StepHook) {
    nudger.box = pile[4]->getComponent<Rigidbody>();
    map.world().addStepHook(nudger);
  }
  map.steps(200);
  RestRun out;
  out.asleepBefore = map.allAsleep(pile);
  for (GameObject* o : pile) out.start.push_back(o->transform().position());
  map.steps(50);  // idle
  switch (which) {
    case Scene_::ThrownBox: {
      GameObject* thrown = map.box("Thrown", {-4, 1.5f, 1}, {1, 1, 1}, 10);
      thrown->getComponent<Rigidbody>()->setVelocity({8, 0, 0});
      pile.push_back(thrown);
      break;
    }
    case Scene_::GravitySideways: map.gravity = {12, -9.81f, 0}; break;
    case Scene_::CrateInTrigger: break;
    case Scene_::PushedByTheGame: pile[1]->getComponent<Rigidbody>()->addForce({0, 0, 400}); break;
    case Scene_::StepHook: nudger.armed = true; break;
    case Scene_::PlayerWalksIn:
    case Scene_::KinematicPusher: break;
  }
  for (int i = 0; i < 150; ++i) {
    if (player) player->move(Vec3{3, -1, 0} * 0.02f);
    if (pusher) pusher->getComponent<Rigidbody>()->movePosition(pusher->transform().position() + Vec3{0.04f, 0, 0});
    map.steps(1);
  }
  if (which == Scene_::StepHook) map.world().removeStepHook(nudger);
  for (GameObject* o : pile) {
    out.positions.push_back(o->transform().position());
    out.rotations.push_back(o->transform().rotation());
  }
  if (player) {
    // The player walked up to the pile and stands at it: capsules do not
    // shove props, they stop at them.
    out.positions.push_back(player->transform().position());
    out.rotations.push_back(player->transform().rotation());
    EXPECT_GT(player->transform().position().x, -1.5f) << "the player walked";
    EXPECT_LT(player->transform().position().x, -0.8f) << "the player walked through the pile";
  }
  out.restSteps = map.world().stats().restSteps;
  if (counter) {
    out.stays = counter->stays;
    out.enters = counter->enters;
    out.exits = counter->exits;
  }
  return out;
}

bool samePose(const RestRun& a, const RestRun& b, size_t i) {
  const Quat& p = a.rotations[i];
  const Quat& q = b.rotations[i];
  return a.positions[i] == b.positions[i] && p.x == q.x && p.y == q.y && p.z == q.z && p.w == q.w;
}

TEST_F(RestStepParity, ScenesAroundASleepingPileComeOutAlikeEveryWay) {
  for (Scene_ which : {Scene_::ThrownBox, Scene_::GravitySideways, Scene_::CrateInTrigger, Scene_::PlayerWalksIn,
                       Scene_::KinematicPusher, Scene_::PushedByTheGame, Scene_::StepHook}) {
    SCOPED_TRACE(static_cast<int>(which));
    RestRun plain = play(which, Way::Plain), every = play(which, Way::FastEveryStep), fast = play(which, Way::Fast);
    EXPECT_TRUE(plain.asleepBefore);
    EXPECT_TRUE(fast.asleepBefore);
    EXPECT_EQ(plain.restSteps, 0u);
    EXPECT_EQ(every.restSteps, 0u);
    // The idle pile was not simulated (with a step hook every step is).
    if (which == Scene_::StepHook)
      EXPECT_EQ(fast.restSteps, 0u);
    else
      EXPECT_GT(fast.restSteps, 40u) << "the idle pile was simulated every step";
    ASSERT_EQ(plain.positions.size(), fast.positions.size());
    ASSERT_EQ(every.positions.size(), fast.positions.size());
    // Skipping the steps of a world at rest changes nothing: the same poses
    // to the bit as when Bullet is asked to simulate them.
    for (size_t i = 0; i < fast.positions.size(); ++i) EXPECT_TRUE(samePose(fast, every, i)) << "body " << i;
    EXPECT_EQ(fast.stays, every.stays);
    // The other fast paths change nothing either: with every step simulated
    // the poses are the plain path's to the bit. (A shoved row is chaotic:
    // a fast path that changed the order of a single contact, as leaving the
    // bounds of sleeping bodies alone once did, ends its boxes elsewhere.)
    for (size_t i = 0; i < fast.positions.size(); ++i) EXPECT_TRUE(samePose(every, plain, i)) << "body " << i;
    EXPECT_EQ(every.stays, plain.stays);
    EXPECT_EQ(every.enters, plain.enters);
    EXPECT_EQ(every.exits, plain.exits);
    // And what a player sees against the plain path: the pile ends as a
    // whole where it did, every box on the same layer.
    Vec3 centrePlain, centreFast;
    const float n = float(plain.positions.size());
    for (size_t i = 0; i < plain.positions.size(); ++i) {
      if (which != Scene_::ThrownBox) EXPECT_NEAR(fast.positions[i].y, plain.positions[i].y, 0.05f) << "body " << i;
      centrePlain += plain.positions[i] / n;
      centreFast += fast.positions[i] / n;
    }
    EXPECT_TRUE(near(centreFast, centrePlain, 0.05f));
    EXPECT_EQ(fast.stays, plain.stays);
    EXPECT_EQ(fast.enters, plain.enters);
    EXPECT_EQ(fast.exits, plain.exits);
    if (which == Scene_::GravitySideways) {
      // Gravity turned while all slept: the pile wakes and slides along +x,
      // on both paths.
      for (size_t i = 0; i < plain.positions.size(); ++i) {
        const float startX = float(i % 9 / 3) * 1.02f;
        EXPECT_GT(plain.positions[i].x - startX, 0.5f) << "body " << i;
        EXPECT_GT(fast.positions[i].x - startX, 0.5f) << "body " << i;
      }
    }
    if (which != Scene_::CrateInTrigger && which != Scene_::GravitySideways && which != Scene_::PlayerWalksIn) {
      // What meets the pile moves some of it, on both paths.
      int moved = 0;
      for (size_t i = 0; i < 27; ++i) moved += (fast.positions[i] - fast.start[i]).length() > 0.05f;
      EXPECT_GE(moved, 1);
      moved = 0;
      for (size_t i = 0; i < 27; ++i) moved += (plain.positions[i] - plain.start[i]).length() > 0.05f;
      EXPECT_GE(moved, 1);
    }
    if (which == Scene_::CrateInTrigger) {
      // The crate rests in the zone: said to stay every step, skipped or not.
      EXPECT_EQ(plain.enters, 1);
      EXPECT_EQ(plain.exits, 0);
      EXPECT_GE(plain.stays, 390);
      for (size_t i = 0; i < plain.positions.size(); ++i) EXPECT_TRUE(fast.positions[i] == plain.positions[i]);
    }
  }
}

}  // namespace
}  // namespace bw::physics_test

// Enemies hunting the player over the navigation mesh, their hits and rests,
// and health pickups, on a small walled floor with one obstacle.
#include <cmath>
#include <string>

#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/nav/NavWorld.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/GameTestFixture.h"
#include "hazards/EnemyController.h"
#include "hazards/life.h"
#include "player/PlayerControllerRigidbody.h"

namespace bw::test {
namespace {

// The player as a kinematic capsule the test puts where it wants; the
// floor is 30 m square.
const char* kPlayer = R"(
  {"name": "Player", "tag": "Player", "position": [0, 1, -10], "components": [
    {"type": "Rigidbody", "fields": {"is_kinematic": true, "use_gravity": false}},
    {"type": "CapsuleCollider", "fields": {"radius": 0.4, "height": 2}},
    {"type": "PlayerControllerRigidbody",
     "fields": {"camera": "Player/Camera", "deathMenu": "HUD/DeathMenu", "getDamageImg": "HUD/Damage"}}],
   "children": [{"name": "Camera"}]},
  {"name": "HUD", "children": [
    {"name": "Damage", "active": false, "components": [{"type": "Image"}]},
    {"name": "DeathMenu", "active": false, "children": [{"name": "Restart", "components": [{"type": "Button"}]}]}]},
  {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [30, 1, 30]}}]},
  {"name": "Navigation", "components": [{"type": "NavMeshSurface", "fields": {"cellSize": 0.2, "cellHeight": 0.1}}]})";

// Builds the JSON of one enemy. The agent's text carries its own trailing comma, so leaving it out
// for withAgent false still gives a valid component list with the trigger capsule and the
// controller.
std::string enemyAt(const std::string& name, float x, float z, bool withAgent = true) {
  std::string agent = withAgent ? R"({"type": "NavMeshAgent", "fields": {"speed": 4, "radius": 0.4}},)" : "";
  return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(x) + ", 0, " + std::to_string(z) +
         R"(], "components": [)" + agent + R"(
      {"type": "CapsuleCollider", "fields": {"is_trigger": true, "center": [0, 0.9, 0], "radius": 0.55, "height": 1.9}},
      {"type": "EnemyController"}]})";
}

class HazardsTest : public GameTest {
 protected:
  HazardsTest() { engine_.addSystem(&physics_); }

  // more must hold at least one object and no leading comma, since the joining comma is written
  // regardless. No frame runs here, so a test can still move the player or switch it off before
  // the enemy starts.
  void buildWith(const std::string& more) { build(std::string(R"({"objects": [)") + kPlayer + "," + more + "]}"); }
  GameObject& player() { return find("Player"); }
  PlayerControllerRigidbody& controller() { return comp<PlayerControllerRigidbody>("Player"); }
  EnemyController& enemy(const std::string& path = "Enemy") { return comp<EnemyController>(path); }
  uint64_t frame() { return engine_.time().frameCount(); }
  // Frames of 1/60 s.
  void seconds(float s) { frames(static_cast<int>(std::lround(s * 60))); }

  PhysicsSystem physics_;
};

// The wall spans x from -6 to 6, between the enemy at z = 8 and the player at z = -8, so a walk
// around it must take the enemy's centre more than 6 m sideways.
TEST_F(HazardsTest, EnemyWalksToThePlayerAroundAWall) {
  buildWith(R"({"name": "Wall", "position": [0, 1, 0], "components": [{"type": "BoxCollider", "fields": {"size": [12, 2, 0.6]}}]},)" +
            enemyAt("Enemy", 0, 8));
  player().transform().setPosition({0, 1, -8});
  frames(1);
  auto& legs = comp<NavMeshAgent>("Enemy");
  float widest = 0;
  // 900 frames are 15 s. Each half of the detour is about 10 m (6 across, 8 along), so at 4 m/s
  // the walk needs roughly 5 s. The catch line in the log ends the loop early.
  for (int i = 0; i < 900 && enemy().replans() < 150; ++i) {
    frames(1);
    widest = std::fmax(widest, std::fabs(find("Enemy").transform().position().x));
    if (log_.contains("抓到玩家!")) break;
  }
  EXPECT_TRUE(log_.contains("抓到玩家!")) << "never reached the player";
  EXPECT_GT(widest, 6.0f) << "went through the wall";
  ASSERT_GE(legs.path().size(), 2u);
}

TEST_F(HazardsTest, EnemyReplansOnEverySixthFrameOnly) {
  buildWith(enemyAt("Enemy", 0, 10));
  frames(1);
  // The frame already run may have held a replan of its own, hence the upper bound of eleven at
  // the end.
  int seen = enemy().replans();
  for (int i = 0; i < 60; ++i) {
    frames(1);
    if (enemy().replans() != seen) {
      EXPECT_EQ(enemy().lastReplanFrame() % 6, 0) << "at frame " << enemy().lastReplanFrame();
      EXPECT_EQ(enemy().replans(), seen + 1);
      seen = enemy().replans();
    }
  }
  // Sixty frames hold ten multiples of six.
  EXPECT_GE(seen, 10);
  EXPECT_LE(seen, 11);
}

// The enemy stands on the player, so the first hit comes within three frames, and a rest of 3 s
// follows each hit. The checks fall at about 2.85, 3.15, 6.15 and 9.15 s, the first just before a
// rest ends and the others just after one. From 3 lives the hits leave 2, 1, 0 and -1: the death
// menu opens at 0, but the count goes on below it.
TEST_F(HazardsTest, PlayerInTheZoneIsHitAtOnceThenEveryThreeSecondsAndTheEnemyKeepsHitting) {
  buildWith(enemyAt("Enemy", 0, -10));
  player().transform().setPosition({0, 1, -10});
  frames(3);
  EXPECT_EQ(log_.count("抓到玩家!"), 1);
  EXPECT_EQ(controller().lives(), 2);
  EXPECT_FALSE(enemy().canHit());
  seconds(2.8f);
  EXPECT_EQ(log_.count("抓到玩家!"), 1);
  EXPECT_EQ(log_.count("恢复移动!"), 0);
  seconds(0.3f);
  EXPECT_EQ(log_.count("恢复移动!"), 1);
  EXPECT_EQ(log_.count("抓到玩家!"), 2);
  EXPECT_FALSE(find("HUD/DeathMenu").activeSelf());
  seconds(3.0f);
  EXPECT_EQ(log_.count("抓到玩家!"), 3);
  EXPECT_EQ(controller().lives(), 0);
  EXPECT_TRUE(find("HUD/DeathMenu").activeSelf());
  seconds(3.0f);
  EXPECT_EQ(log_.count("抓到玩家!"), 4);
  EXPECT_EQ(controller().lives(), -1);
  for (const LogLine& l : log_.lines())
    if (l.text == "抓到玩家!" || l.text == "恢复移动!") {
      EXPECT_EQ(l.level, LogLevel::Error);
    }
}

TEST_F(HazardsTest, RestingEnemyNeitherHitsNorReplansButStillFacesThePlayer) {
  buildWith(enemyAt("Enemy", 0, -10));
  player().transform().setPosition({0, 1, -10});
  frames(3);
  ASSERT_FALSE(enemy().canHit());
  int replans = enemy().replans();
  player().transform().setPosition({6, 1, -10});  // steps out to the enemy's right
  seconds(1.0f);
  EXPECT_EQ(enemy().replans(), replans);
  Vec3 facing = find("Enemy").transform().forward();
  // 0.95 allows about 18 degrees off the +x axis.
  EXPECT_GT(facing.x, 0.95f);
  EXPECT_EQ(controller().lives(), 2);
}

// About 1.05 s of the rest pass before the clock stops, and the ten seconds at scale 0 add
// nothing. Another 1.8 s make 2.85, still short of 3, and the last 0.4 makes 3.25, past it.
TEST_F(HazardsTest, PausedTheRestDoesNotRun) {
  buildWith(enemyAt("Enemy", 0, -10));
  player().transform().setPosition({0, 1, -10});
  frames(3);
  seconds(1.0f);
  engine_.time().setTimeScale(0);
  seconds(10.0f);
  EXPECT_EQ(log_.count("恢复移动!"), 0);
  EXPECT_EQ(log_.count("抓到玩家!"), 1);
  engine_.time().setTimeScale(1);
  seconds(1.8f);
  EXPECT_EQ(log_.count("恢复移动!"), 0);
  seconds(0.4f);
  EXPECT_EQ(log_.count("恢复移动!"), 1);
}

TEST_F(HazardsTest, EnemyStartedWhileThePlayerIsInactiveNeitherChasesNorTurns) {
  build(std::string(R"({"objects": [)") + kPlayer + "," + enemyAt("Enemy", 0, 8) + "]}");
  // The enemy looks for its target when it starts. With the player inactive at that moment
  // target() stays null, even after the player is switched on again.
  player().setActive(false);
  // The player is toward -z, at 180 degrees, so a turn to face it would show against this 30.
  find("Enemy").transform().setEulerAngles({0, 30, 0});
  frames(2);
  player().setActive(true);
  frames(120);
  EXPECT_EQ(enemy().target(), nullptr);
  EXPECT_EQ(enemy().replans(), 0);
  EXPECT_NEAR(find("Enemy").transform().position().z, 8.0f, 1e-3f);
  EXPECT_NEAR(find("Enemy").transform().eulerAngles().y, 30.0f, 1e-3f);
}

TEST_F(HazardsTest, PlayerFarFromTheMeshGivesNoDestination) {
  buildWith(enemyAt("Enemy", 0, 8));
  // No mesh lies near z = 600, so the replan frames among these thirty find no destination and are
  // not counted. z = 14 is back on the floor, which ends at 15, and any six frames hold exactly
  // one replan frame.
  player().transform().setPosition({0, 1, 600});
  frames(30);
  EXPECT_EQ(enemy().replans(), 0);
  EXPECT_FALSE(comp<NavMeshAgent>("Enemy").hasPath());
  player().transform().setPosition({0, 1, 14});
  frames(6);
  EXPECT_EQ(enemy().replans(), 1);
}

TEST_F(HazardsTest, EnemyWithoutAnAgentLogsAndDoesNotChase) {
  buildWith(enemyAt("Enemy", 0, 8, false));
  frames(60);
  EXPECT_EQ(log_.count("EnemyController Enemy: no NavMeshAgent on the enemy"), 1);
  EXPECT_EQ(enemy().replans(), 0);
  EXPECT_NEAR(find("Enemy").transform().position().z, 8.0f, 1e-5f);
}

class PickupTest : public HazardsTest {
 protected:
  PickupTest() {
    std::string packs;
    for (int i = 0; i < 5; ++i)
      packs += std::string(i ? "," : "") + R"({"name": "Pack", "position": [)" + std::to_string(3 * i) +
               R"(, 1, 5], "components": [{"type": "BoxCollider", "fields": {"is_trigger": true, "size": [0.8, 0.8, 0.8]}}, {"type": "life"}]})";
    buildWith(packs);
    frames(1);
  }
  // Counts root objects by name and leaves out those already marked for destruction, which may
  // still be listed among the roots.
  int countPacks() {
    int n = 0;
    for (GameObject* r : scene().roots()) n += r->name() == "Pack" && !r->isDestroying();
    return n;
  }
};

// From 3 lives, pickup i leaves 4 + i, so the fifth gives 8, the number in the last log line.
TEST_F(PickupTest, EachPickupAddsOneLifeWithoutUpperLimitAndGoes) {
  for (int i = 0; i < 5; ++i) {
    player().transform().setPosition({3.0f * i, 1, 5});
    frames(3);
    EXPECT_EQ(controller().lives(), 4 + i);
    EXPECT_EQ(countPacks(), 4 - i);
    // Standing on where it was gives nothing more.
    frames(10);
    EXPECT_EQ(controller().lives(), 4 + i);
  }
  EXPECT_EQ(log_.count("玩家吃到血包 = "), 5);
  EXPECT_TRUE(log_.contains("玩家吃到血包 = 8"));
}

TEST_F(PickupTest, OnlyThePlayerTakesIt) {
  // The crate overlaps the first pack and has a kinematic body like the player's, but neither its
  // tag nor its controller, so the touch must change nothing.
  GameObject* crate = scene().createObject("Crate");
  crate->transform().setPosition({0, 1, 5});
  crate->addComponent<Rigidbody>()->setKinematic(true);
  crate->addComponent<BoxCollider>();
  frames(5);
  EXPECT_EQ(countPacks(), 5);
  EXPECT_EQ(controller().lives(), 3);
}

TEST_F(PickupTest, TurnsAboutItsUpAxisAtFortyDegreesASecond) {
  GameObject& pack = find("Pack");
  float before = pack.transform().eulerAngles().y;
  frames(60);
  // Adding 360 before fmod keeps the difference positive when the angle wraps: from 350 to 30
  // gives -320 + 360 = 40. Sixty frames are one second.
  float turned = std::fmod(pack.transform().eulerAngles().y - before + 360.0f, 360.0f);
  EXPECT_NEAR(turned, 40.0f, 0.01f);
  EXPECT_NEAR(pack.transform().eulerAngles().x, 0.0f, 1e-3f);
}

}  // namespace
}  // namespace bw::test

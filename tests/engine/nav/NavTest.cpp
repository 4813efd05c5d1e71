// The navigation mesh cut from static colliders, its nearest-point query, and
// agents walking it through the crowd.
#include <gtest/gtest.h>

#include <cmath>

#include <DetourNavMesh.h>

#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/nav/NavWorld.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsFixture.h"
#include "engine/scene/Transform.h"

namespace bw::physics_test {
namespace {

class NavTest : public PhysicsTest {
 protected:
  NavWorld& nav() { return NavWorld::of(scene()); }

  NavMeshAgent* agent(const std::string& name, const Vec3& pos, float speed = 3.0f) {
    GameObject* o = object(name, pos);
    auto* a = o->addComponent<NavMeshAgent>();
    a->speed = speed;
    a->radius = 0.4f;
    return a;
  }
  // Frames of one fixed step each until `done` or `limit` frames.
  template <class Done>
  int framesUntil(Done done, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return i;
      frames(1);
    }
    return limit;
  }
};

TEST_F(NavTest, NearestPointLiesOnTheFloorWithinTheDistanceOnly) {
  ground(0.0f, 20.0f);
  struct Case {
    Vec3 point;
    float maxDistance;
    bool found;
  } cases[] = {
      {{0, 1, 0}, 2.0f, true},      // above the floor
      {{3, -0.5f, 2}, 1.0f, true},  // a little below it (inside the slab)
      {{0, 5, 0}, 2.0f, false},     // too high for the distance
      {{40, 0, 0}, 10.0f, false},   // beside the map, beyond the distance
      {{40, 0, 0}, 500.0f, true},   // ... within a wide one
  };
  for (const Case& c : cases) {
    auto p = nav().nearestPoint(c.point, c.maxDistance);
    EXPECT_EQ(p.has_value(), c.found) << c.point.x << " " << c.point.y << " " << c.point.z;
    if (p) {
      EXPECT_NEAR(p->y, 0.0f, 0.25f);
      EXPECT_LE((*p - c.point).length(), c.maxDistance);
      // The walls are kept an agent's radius (0.4 m) from the edge of the 20 m slab.
      EXPECT_LE(std::fabs(p->x), 10.0f - 0.3f);
    }
  }
}

TEST_F(NavTest, OnlySolidStaticCollidersMakeTheMesh) {
  ground(0.0f, 20.0f);
  // A raised platform of each kind that must not count: a trigger, a dynamic
  // body, a disabled collider. Over each the mesh stays at the floor.
  GameObject* trigger = box("Trigger", {-5, 1.5f, 0}, {3, 1, 3});
  trigger->getComponent<BoxCollider>()->setTrigger(true);
  box("Body", {0, 1.5f, -5}, {3, 1, 3}, floating());
  box("Off", {5, 1.5f, 0}, {3, 1, 3})->getComponent<BoxCollider>()->setEnabled(false);
  // And one that does: a static box with its top at 2 m.
  box("Platform", {0, 1.5f, 5}, {3, 1, 3});
  for (Vec3 p : {Vec3{-5, 2.2f, 0}, Vec3{0, 2.2f, -5}, Vec3{5, 2.2f, 0}}) {
    auto hit = nav().nearestPoint(p, 3.0f);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->y, 0.0f, 0.25f) << p.x << " " << p.z;
  }
  auto top = nav().nearestPoint({0, 2.2f, 5}, 1.0f);
  ASSERT_TRUE(top);
  EXPECT_NEAR(top->y, 2.0f, 0.25f);
}

TEST_F(NavTest, SlopesBelowTheLimitAndStepsBelowTheClimbAreWalked) {
  auto* surface = object("Navigation", {})->addComponent<NavMeshSurface>();
  surface->agentSlope = 45;
  surface->agentClimb = 0.4f;
  ground(0.0f, 40.0f);
  // Two 8 m ramps, 30° and 60°, centred at the floor: half of each rises above it.
  GameObject* gentle = box("Gentle", {-8, 0, 0}, {4, 0.2f, 8});
  gentle->transform().setEulerAngles({30, 0, 0});
  GameObject* steep = box("Steep", {8, 0, 0}, {4, 0.2f, 8});
  steep->transform().setEulerAngles({60, 0, 0});
  // A stair of four 0.3 m steps, 1 m deep and 3 m wide, up to 1.2 m.
  for (int i = 0; i < 4; ++i)
    box("Step" + std::to_string(i), {0, 0.15f * (i + 1), -8.0f + i}, {3, 0.3f * (i + 1), 1});
  frames(1);

  // The raised end of a ramp and a point on its upper half, in world space.
  auto raised = [](GameObject* ramp, float along) {
    Vec3 a = ramp->transform().transformPoint({0, 0.1f, along});
    Vec3 b = ramp->transform().transformPoint({0, 0.1f, -along});
    return a.y > b.y ? a : b;
  };
  Vec3 gentleTop = raised(gentle, 3.5f);
  Vec3 gentleFoot{gentleTop.x, 0, -gentleTop.z};  // on the floor at the other end
  ASSERT_GT(gentleTop.y, 1.5f);
  std::vector<Vec3> up = nav().mesh().findPath(gentleFoot, gentleTop);
  ASSERT_GE(up.size(), 2u);
  EXPECT_NEAR(up.back().y, gentleTop.y, 0.3f);
  EXPECT_NEAR(up.back().z, gentleTop.z, 0.3f);
  Vec3 onSteep = raised(steep, 2.0f);
  ASSERT_GT(onSteep.y, 1.5f);
  EXPECT_FALSE(nav().nearestPoint(onSteep, 0.6f)) << "a 60 degree ramp is walkable";
  // The stair leads up to its top step.
  std::vector<Vec3> stair = nav().mesh().findPath({0, 0, -11}, {0, 1.2f, -5.0f});
  ASSERT_GE(stair.size(), 2u);
  EXPECT_NEAR(stair.back().y, 1.2f, 0.25f);
  EXPECT_NEAR(stair.back().z, -5.0f, 0.3f);
}

TEST_F(NavTest, MeshCollidersCountWithTheirTriangles) {
  ground(0.0f, 30.0f);
  // A 6 m wide built-in wedge scaled into a ramp: its slope must be walkable.
  GameObject* ramp = object("Ramp", {0, 1, 0});
  ramp->transform().setLocalScale({6, 2, 8});
  auto* mesh = ramp->addComponent<MeshCollider>();
  mesh->setMesh("wedge");
  std::vector<Vec3> path = nav().mesh().findPath({0, 0, -8}, {0, 1.9f, 3.5f});
  ASSERT_GE(path.size(), 2u);
  EXPECT_GT(path.back().y, 1.5f);
}

TEST_F(NavTest, NoWalkableAreaIsLoggedAndAgentsStandStill) {
  // A post too narrow for the agent's radius: nothing to stand on.
  box("Post", {0, 1, 0}, {0.3f, 2, 0.3f});
  NavMeshAgent* a = agent("Walker", {0, 2, 0});
  frames(2);
  EXPECT_TRUE(log_.contains("no walkable area"));
  EXPECT_TRUE(nav().mesh().empty());
  EXPECT_FALSE(nav().nearestPoint({0, 2, 0}, 100.0f));
  EXPECT_TRUE(log_.contains("navigation agent Walker: the scene has no walkable navigation mesh"));
  EXPECT_FALSE(a->isOnNavMesh());
  EXPECT_FALSE(a->setDestination({1, 0, 1}));
  frames(10);
  EXPECT_TRUE(near(a->transform().position(), {0, 2, 0}, 1e-5f));
}

TEST_F(NavTest, AnEmptySceneLogsThatThereIsNoScenery) {
  EXPECT_FALSE(nav().nearestPoint({0, 0, 0}, 10.0f));
  EXPECT_TRUE(log_.contains("no static scenery"));
}

TEST_F(NavTest, AgentWalksAroundAWallToItsDestination) {
  ground(0.0f, 30.0f);
  box("Wall", {0, 1, 0}, {10, 2, 0.5f});  // across the straight line
  NavMeshAgent* a = agent("Walker", {0, 0, -5});
  frames(1);
  ASSERT_TRUE(a->isOnNavMesh());
  ASSERT_TRUE(a->setDestination({0, 0, 5}));
  int took = framesUntil([&] { return (a->transform().position() - Vec3{0, 0, 5}).length() < 0.3f; }, 800);
  EXPECT_LT(took, 800) << "never arrived";
  // Planned around an end of the wall: a corner beyond x = 5 m on one side.
  ASSERT_GE(a->path().size(), 3u);
  float widest = 0;
  for (const Vec3& c : a->path()) widest = std::fmax(widest, std::fabs(c.x));
  EXPECT_GT(widest, 5.0f);
  // At 3 m/s around the wall (about 14 m): not before 4.5 s.
  EXPECT_GT(took, 200);
}

TEST_F(NavTest, WalkerNeverCrossesTheWall) {
  ground(0.0f, 30.0f);
  box("Wall", {0, 1, 0}, {10, 2, 0.5f});
  NavMeshAgent* a = agent("Walker", {1, 0, -3});
  frames(1);
  ASSERT_TRUE(a->setDestination({1, 0, 3}));
  for (int i = 0; i < 600; ++i) {
    Vec3 before = a->transform().position();
    frames(1);
    Vec3 after = a->transform().position();
    bool crossed = (before.z < 0) != (after.z < 0);
    if (crossed) {
      EXPECT_GT(std::fabs(after.x), 5.0f) << "went through the wall at frame " << i;
    }
  }
}

TEST_F(NavTest, DestinationOffTheMeshIsLoggedAndChangesNothing) {
  ground(0.0f, 20.0f);
  NavMeshAgent* a = agent("Walker", {0, 0, 0});
  frames(1);
  ASSERT_TRUE(a->setDestination({5, 0, 5}));
  frames(5);
  Vec3 goal = a->destination();
  log_.clear();
  EXPECT_FALSE(a->setDestination({0, 0, 80}));
  EXPECT_FALSE(a->setDestination({0, 30, 0}));
  EXPECT_FALSE(a->setDestination({NAN, 0, 0}));
  EXPECT_EQ(log_.count("is off the navigation mesh; kept its course"), 3);
  EXPECT_TRUE(near(a->destination(), goal, 1e-6f));
  EXPECT_TRUE(a->hasPath());
  framesUntil([&] { return (a->transform().position() - goal).length() < 0.2f; }, 300);
  EXPECT_TRUE(near(a->transform().position(), goal, 0.2f));
}

TEST_F(NavTest, AgentFarFromTheMeshStaysOutOfTheCrowd) {
  ground(0.0f, 20.0f);
  NavMeshAgent* a = agent("Floater", {0, 30, 0});
  frames(2);
  EXPECT_FALSE(a->isOnNavMesh());
  EXPECT_TRUE(log_.contains("navigation agent Floater: no navigation mesh near"));
  EXPECT_FALSE(a->setDestination({1, 0, 1}));
  EXPECT_TRUE(log_.contains("not on a navigation mesh"));
}

TEST_F(NavTest, StoppingDistanceEndsTheWalkShortOfTheDestination) {
  ground(0.0f, 30.0f);
  NavMeshAgent* a = agent("Walker", {0, 0, -8});
  a->stoppingDistance = 2.0f;
  frames(1);
  ASSERT_TRUE(a->setDestination({0, 0, 8}));
  frames(500);
  float left = (a->transform().position() - Vec3{0, 0, 8}).length();
  EXPECT_GT(left, 1.4f);
  EXPECT_LT(left, 2.3f);
  EXPECT_FALSE(a->hasPath());
}

TEST_F(NavTest, SpeedAndAccelerationBoundTheWalk) {
  ground(0.0f, 60.0f);
  NavMeshAgent* a = agent("Walker", {0, 0, -20}, 2.0f);
  a->acceleration = 4.0f;
  frames(1);
  ASSERT_TRUE(a->setDestination({0, 0, 20}));
  frames(10);  // 0.2 s: at most 0.8 m/s
  EXPECT_LE(a->velocity().length(), 4.0f * 0.2f + 0.05f);
  float top = 0;
  for (int i = 0; i < 200; ++i) {
    frames(1);
    top = std::fmax(top, a->velocity().length());
  }
  EXPECT_NEAR(top, 2.0f, 0.05f);
}

TEST_F(NavTest, UnreadableAgentFieldsAreHeldToAWalkersRange) {
  ground(0.0f, 30.0f);
  NavMeshAgent* a = agent("Walker", {0, 0, -8});
  a->speed = INFINITY;
  a->acceleration = NAN;
  a->radius = NAN;
  a->baseOffset = NAN;
  frames(1);
  ASSERT_TRUE(a->isOnNavMesh());
  ASSERT_TRUE(a->setDestination({0, 0, 8}));
  frames(50);
  Vec3 p = a->transform().position();
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  // No acceleration to speak of: it has not moved; given one, it walks at the held top speed.
  EXPECT_TRUE(near(p, {0, 0, -8}, 0.12f));
  a->acceleration = 1e9f;
  frames(5);
  EXPECT_LE(a->velocity().length(), 100.0f + 1e-3f);
  EXPECT_GT(a->velocity().length(), 1.0f);
}

TEST_F(NavTest, PausedTheCrowdStandsStill) {
  ground(0.0f, 30.0f);
  NavMeshAgent* a = agent("Walker", {0, 0, -8});
  frames(1);
  ASSERT_TRUE(a->setDestination({0, 0, 8}));
  frames(30);
  Vec3 at = a->transform().position();
  engine_.time().setTimeScale(0);
  frames(60);
  EXPECT_TRUE(near(a->transform().position(), at, 1e-6f));
  engine_.time().setTimeScale(1);
  frames(5);
  EXPECT_GT((a->transform().position() - at).length(), 0.1f);
}

TEST_F(NavTest, CrowdKeepsAgentsWalkingHeadOnApart) {
  ground(0.0f, 30.0f);
  NavMeshAgent* east = agent("East", {-8, 0, 0});
  NavMeshAgent* west = agent("West", {8, 0, 0});
  frames(1);
  ASSERT_TRUE(east->setDestination({8, 0, 0}));
  ASSERT_TRUE(west->setDestination({-8, 0, 0}));
  float closest = 100;
  for (int i = 0; i < 400; ++i) {
    frames(1);
    closest = std::fmin(closest, (east->transform().position() - west->transform().position()).length());
  }
  // Two radii of 0.4 m: they pass each other, never through.
  EXPECT_GT(closest, 0.7f);
  EXPECT_TRUE(near(east->transform().position(), {8, 0, 0}, 0.5f));
  EXPECT_TRUE(near(west->transform().position(), {-8, 0, 0}, 0.5f));
}

TEST_F(NavTest, DisabledAgentLeavesTheCrowdAndRejoinsWhereItStands) {
  ground(0.0f, 30.0f);
  NavMeshAgent* a = agent("Walker", {0, 0, 0});
  frames(1);
  ASSERT_EQ(nav().agentCount(), 1);
  a->setEnabled(false);
  EXPECT_EQ(nav().agentCount(), 0);
  a->transform().setPosition({5, 0, 5});
  a->setEnabled(true);
  EXPECT_EQ(nav().agentCount(), 1);
  frames(3);
  EXPECT_TRUE(near(a->transform().position(), {5, 0, 5}, 0.12f));
  scene().destroy(&a->gameObject());
  frames(1);
  EXPECT_EQ(nav().agentCount(), 0);
}

TEST_F(NavTest, WarpPutsTheAgentOnTheMeshAndAnUnreadablePlaceChangesNothing) {
  ground(0.0f, 30.0f);
  NavMeshAgent* a = agent("Walker", {0, 0, 0});
  frames(1);
  ASSERT_TRUE(a->setDestination({8, 0, 8}));
  a->warp({-6, 0.5f, 4});
  EXPECT_TRUE(a->isOnNavMesh());
  EXPECT_FALSE(a->hasPath());
  EXPECT_TRUE(near(a->transform().position(), {-6, 0, 4}, 0.12f));
  frames(20);
  EXPECT_TRUE(near(a->transform().position(), {-6, 0, 4}, 0.12f)) << "walked on to the old destination";
  a->warp({NAN, 0, 0});
  EXPECT_TRUE(log_.contains("navigation agent Walker: cannot be moved to"));
  EXPECT_TRUE(a->isOnNavMesh());
  EXPECT_TRUE(near(a->transform().position(), {-6, 0, 4}, 0.12f));
}

// Settings and scenery Recast cannot grid are refused with a line; nothing is built.
// A map too large for one grid is cut in tiles built side by side; the tiles
// must join, so a path runs across their borders and around a long wall.
TEST(NavMeshBuild, ATownSizedMapIsBuiltInTilesThatJoinUp) {
  NavGeometry map;
  auto quad = [&](Vec3 a, Vec3 b, Vec3 c, Vec3 d) {  // counter-clockwise seen from the side it faces
    map.addTriangle(a, b, c);
    map.addTriangle(a, c, d);
  };
  quad({-75, 0, -75}, {-75, 0, 75}, {75, 0, 75}, {75, 0, -75});  // the ground, 150 m square
  // A wall 2 m high along x = 0 from the south edge to z = 55, across two tile borders.
  const float x0 = -0.5f, x1 = 0.5f, z0 = -75, z1 = 55, h = 2;
  quad({x0, h, z0}, {x0, h, z1}, {x1, h, z1}, {x1, h, z0});
  quad({x0, 0, z0}, {x0, h, z0}, {x1, h, z0}, {x1, 0, z0});
  quad({x1, 0, z1}, {x1, h, z1}, {x0, h, z1}, {x0, 0, z1});
  quad({x0, 0, z1}, {x0, h, z1}, {x0, h, z0}, {x0, 0, z0});
  quad({x1, 0, z0}, {x1, h, z0}, {x1, h, z1}, {x1, 0, z1});
  NavMesh mesh;
  ASSERT_TRUE(mesh.build(map, NavMeshBuildDesc{}));
  EXPECT_GT(mesh.detourMesh()->getMaxTiles(), 1) << "built in tiles";
  for (float x : {-60.0f, -10.0f, 30.0f, 70.0f})
    for (float z : {-70.0f, 0.0f, 50.0f, 70.0f}) EXPECT_TRUE(mesh.nearestPoint({x, 0.5f, z}, 1.0f)) << x << " " << z;

  const std::vector<Vec3> path = mesh.findPath({-40, 0, -60}, {40, 0, -60});
  ASSERT_GE(path.size(), 3u);
  EXPECT_NEAR(path.back().x, 40.0f, 0.5f) << "it arrives, across the tiles";
  EXPECT_NEAR(path.back().z, -60.0f, 0.5f);
  float northmost = -75;
  for (const Vec3& c : path) northmost = std::fmax(northmost, c.z);
  EXPECT_GT(northmost, 55.0f) << "around the wall's end, not through it";
  EXPECT_LT(northmost, 60.0f) << "and the shortest way round";
}

TEST(NavMeshBuild, UnusableSettingsAndSceneryAreRefused) {
  LogCapture log;
  NavGeometry floor;
  floor.addTriangle({-5, 0, -5}, {-5, 0, 5}, {5, 0, 5});
  floor.addTriangle({-5, 0, -5}, {5, 0, 5}, {5, 0, -5});
  struct Case {
    const char* what;
    NavMeshBuildDesc desc;
  } cases[] = {
      {"no cell size", {0.4f, 1.8f, 0.4f, 45, 0, 0.1f}},
      {"a micron cell", {0.4f, 1.8f, 0.4f, 45, 1e-6f, 0.1f}},
      {"a flat cell", {0.4f, 1.8f, 0.4f, 45, 0.3f, 1e-9f}},
      {"NaN radius", {NAN, 1.8f, 0.4f, 45, 0.3f, 0.1f}},
      {"infinite height", {0.4f, INFINITY, 0.4f, 45, 0.3f, 0.1f}},
      {"upright floor", {0.4f, 1.8f, 0.4f, 90, 0.3f, 0.1f}},
  };
  for (const Case& c : cases) {
    NavMesh mesh;
    log.clear();
    EXPECT_FALSE(mesh.build(floor, c.desc)) << c.what;
    EXPECT_TRUE(mesh.empty()) << c.what;
    EXPECT_TRUE(log.contains("navigation mesh: the agent and grid settings")) << c.what;
  }
  // A point a thousand kilometres off makes a grid far too large.
  NavGeometry far = floor;
  far.addTriangle({1e6f, 0, 1e6f}, {1e6f, 0, 1e6f + 1}, {1e6f + 1, 0, 1e6f});
  NavMesh mesh;
  EXPECT_FALSE(mesh.build(far, NavMeshBuildDesc{}));
  EXPECT_TRUE(log.contains("too many for one grid"));
  // The same floor alone builds, and its nearest point is on it.
  EXPECT_TRUE(mesh.build(floor, NavMeshBuildDesc{}));
  auto p = mesh.nearestPoint({1, 3, 1}, 5.0f);
  ASSERT_TRUE(p);
  EXPECT_NEAR(p->y, 0.0f, 0.12f);
}

}  // namespace
}  // namespace bw::physics_test

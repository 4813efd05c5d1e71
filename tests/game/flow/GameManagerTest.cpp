/*
 * Drives the game manager through a small scene: spawning catalogue templates in front of the
 * camera, and pausing. The fixture loads four templates, and each test calls buildMap first,
 * because the accessors look their components up in the scene it builds. Spawn tests ask Buld for
 * an object and compare its distance, placement and undo entry with worked values. Pause tests
 * check what a toggle does to the clock, the player's look and the cursor, under either control
 * setting.
 */
#include "flow/GameManager.h"
#include "services/ScriptHelper.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/scene/Scene.h"
#include "game/GameTestFixture.h"
#include "input/PlatformManager.h"
#include "player/PlayerControllerRigidbody.h"
#include "undo/BackManager.h"

namespace bw::test {

class GameManagerTest : public GameTest {
 protected:
  GameManagerTest() {
    engine_.addSystem(&physics_);
    // Each template isolates one case of the spawn distance: no mesh, a size under the floor, a
    // scaled root with an inactive child, and a long thin mesh.
    engine_.templates().loadJson(json::parse(R"({"templates": [
      {"name": "Empty", "tag": "WeldObject"},
      {"name": "UnitCube", "tag": "WeldObject", "euler": [0, 45, 0],
       "components": [{"type": "MeshRenderer", "fields": {"mesh": "cube"}}]},
      {"name": "BigCube", "tag": "WeldObject", "scale": [5, 5, 5],
       "children": [{"name": "Body", "scale": [2, 2, 2], "components": [{"type": "MeshRenderer", "fields": {"mesh": "cube"}}]},
                    {"name": "Hidden", "active": false, "scale": [9, 9, 9],
                     "components": [{"type": "MeshRenderer", "fields": {"mesh": "cube"}}]}]},
      {"name": "Plank", "tag": "WeldObject",
       "children": [{"name": "Board", "scale": [8, 0.5, 1], "components": [{"type": "MeshRenderer", "fields": {"mesh": "cube"}}]}]}
    ]})"),
                                 "test");
  }
  // physics_ belongs to this class and is destroyed before the base's engine_, so the engine must
  // let go of it first.
  ~GameManagerTest() override { engine_.removeSystem(&physics_); }

  // control is 0 for the desktop and 1 for touch. The camera's height is the player's 1 plus its
  // own 0.6, and its 90 degree yaw turns the view from +z to +x, which the spawn positions in the
  // tests rely on.
  void buildMap(int control = 0) {
    build(R"({"objects": [
      {"name": "Services", "components": [
        {"type": "ScriptHelper", "fields": {"game_manager": "Services", "platform_manager": "Services"}},
        {"type": "GameManager", "fields": {"playerController": "Player", "back_manager": "Services"}},
        {"type": "BackManager"},
        {"type": "PlatformManager", "fields": {"control": )" +
          std::to_string(control) + R"(}}]},
      {"name": "Player", "position": [0, 1, 0], "components": [
        {"type": "PlayerControllerRigidbody", "fields": {"camera": "Player/Camera", "smooth_time": 0}}],
       "children": [{"name": "Camera", "position": [0, 0.6, 0], "euler": [0, 90, 0]}]}]})");
    frames(1);
  }
  // smooth_time 0 keeps the camera where the scene put it.
  GameManager& gm() { return comp<GameManager>("Services"); }
  BackManager& history() { return comp<BackManager>("Services"); }
  PlayerControllerRigidbody& player() { return comp<PlayerControllerRigidbody>("Player"); }

  PhysicsSystem physics_;
};

TEST_F(GameManagerTest, SpawnDistanceComesFromTheLocallyScaledMeshBounds) {
  buildMap();
  struct Case {
    const char* name;
    // The sum of the mesh's three sides over 1.7, but at least 3. BigCube's body gives 2 + 2 + 2 =
    // 6 and so 3.53; Plank gives 8 + 0.5 + 1 = 9.5 and so 5.59.
    float distance;
  } cases[] = {
      {"Empty", 3.0f},           // no mesh: the 3 m floor
      {"UnitCube", 3.0f},        // 3 / 1.7 is under the floor
      {"BigCube", 6.0f / 1.7f},  // a 2 m cube; the root's scale and the inactive mesh do not count
      {"Plank", 9.5f / 1.7f},
  };
  for (const Case& c : cases) {
    GameObject* clone = scene().instantiate(*engine_.templates().find(c.name), {}, Quat::identity());
    EXPECT_NEAR(gm().DistanceObjectTest(clone), c.distance, 1e-4f) << c.name;
  }
  EXPECT_FLOAT_EQ(gm().DistanceObjectTest(nullptr), 3.0f);
}

TEST_F(GameManagerTest, SpawnsAlongTheLineOfSightNamedAfterItsTemplateAlignedAndRecorded) {
  buildMap();
  GameObject* first = gm().Buld("BigCube");
  // This overload takes the template object itself. The templates have no colliders, so the first
  // clone does not stop the second on its way to 3 m.
  GameObject* second = gm().Buld(engine_.templates().find("UnitCube"));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // The camera at (0, 1.6, 0) looks along +x.
  EXPECT_TRUE(near(first->transform().position(), {6.0f / 1.7f, 1.6f, 0}));
  EXPECT_TRUE(near(second->transform().position(), {3, 1.6f, 0}));
  EXPECT_EQ(first->name(), "BigCube");
  EXPECT_EQ(second->name(), "UnitCube");
  EXPECT_EQ(second->transform().rotation(), Quat::identity());  // not the template's 45 degrees
  EXPECT_EQ(first->transform().parent(), nullptr);
  GameObject* third = gm().Buld("UnitCube");
  EXPECT_EQ(third->name(), "UnitCube");
  ASSERT_EQ(history().history().size(), 3u);
  EXPECT_EQ(history().history()[0].obj_1.get(), first);
  EXPECT_EQ(history().history()[2].obj_1.get(), third);
  EXPECT_EQ(history().history()[2].type, BackStorage::Object_Type::DeleteObject);

  // Back undoes the newest entry, the third spawn. The object exists until the next frame, so a
  // Ref can still be made from the raw pointer, and must turn false afterwards.
  history().Back();
  Ref<GameObject> thirdRef(third);
  frames(1);
  EXPECT_FALSE(thirdRef);
}

TEST_F(GameManagerTest, AWallInTheWayTakesTheObjectsOriginOnItsSurface) {
  buildMap();
  GameObject* wall = scene().createObject("Wall");
  wall->transform().setPosition({1.5f, 1.6f, 0});  // its near face 1 m from the camera
  wall->addComponent<BoxCollider>(Vec3{1, 4, 4});
  // The glass covers x from 0.5 to 0.7, in front of the wall. If its layer were not skipped, the
  // clone would land at 0.5 instead of 1.
  GameObject* ignored = scene().createObject("Glass");
  ignored->setLayer(Layers::kIgnoreRaycast);
  ignored->transform().setPosition({0.6f, 1.6f, 0});
  ignored->addComponent<BoxCollider>(Vec3{0.2f, 4, 4});
  frames(1);
  GameObject* clone = gm().Buld("UnitCube");
  EXPECT_TRUE(near(clone->transform().position(), {1, 1.6f, 0}, 1e-3f));
}

TEST_F(GameManagerTest, UnknownTemplateIsLoggedAndSpawnsNothing) {
  buildMap();
  const size_t before = scene().objectCount();
  EXPECT_EQ(gm().Buld("NoSuchThing"), nullptr);
  EXPECT_EQ(gm().Buld(static_cast<GameObject*>(nullptr)), nullptr);
  EXPECT_EQ(scene().objectCount(), before);
  EXPECT_TRUE(log_.contains("NoSuchThing"));
  EXPECT_TRUE(history().history().empty());
}

TEST_F(GameManagerTest, PausingStopsTheClockTheLookAndFreesTheCursorOnTheDesktop) {
  buildMap(0);
  input().setCursorLocked(true);
  input().setCursorVisible(false);
  gm().Pause(true);
  EXPECT_TRUE(gm().pause);
  EXPECT_EQ(engine_.time().timeScale(), 0.0f);
  EXPECT_FALSE(player().rotate);
  EXPECT_FALSE(input().cursorLocked());
  EXPECT_TRUE(input().cursorVisible());
  engine_.time().setTimeScale(0.25f);  // changed by something else meanwhile
  // Pause is a toggle, so the same call now resumes. It sets the scale to 1, whatever the scale
  // was before.
  gm().Pause(true);
  EXPECT_FALSE(gm().pause);
  EXPECT_EQ(engine_.time().timeScale(), 1.0f);
  EXPECT_TRUE(player().rotate);
  EXPECT_TRUE(input().cursorLocked());
  EXPECT_FALSE(input().cursorVisible());
}

TEST_F(GameManagerTest, APauseWithoutStoppingTheClockStillResumesAtFullSpeed) {
  buildMap(0);
  engine_.time().setTimeScale(0.5f);
  // With false the clock keeps its 0.5 during the pause, yet resuming still writes 1.
  gm().Pause(false);
  EXPECT_TRUE(gm().pause);
  EXPECT_EQ(engine_.time().timeScale(), 0.5f);
  gm().Pause(false);
  EXPECT_EQ(engine_.time().timeScale(), 1.0f);
  gm().RotateCamera(false);
  EXPECT_FALSE(player().rotate);
}

TEST_F(GameManagerTest, OnTouchDevicesPausingLeavesTheCursorAlone) {
  buildMap(1);
  input().setCursorLocked(true);
  input().setCursorVisible(false);
  gm().Pause(true);
  EXPECT_TRUE(input().cursorLocked());
  EXPECT_FALSE(input().cursorVisible());
  gm().Pause(true);
  EXPECT_TRUE(input().cursorLocked());
  EXPECT_FALSE(input().cursorVisible());
}

}  // namespace bw::test

// Seated, the player's own camera is off with the body: the world is heard
// from the view in use (the chair's own camera, the car's chase camera) and
// what the player spawns lands in front of that view, past the chair or car.
#include <gtest/gtest.h>

#include <string>

#include "flow/GameManager.h"
#include "engine/audio/AudioListener.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/GameTestFixture.h"
#include "vehicles/SitdownHelper.h"

namespace bw::test {
namespace {

// A chair at (10, 0, 0) whose view looks along -x, a car at (-10, 0, 0)
// whose chase camera stands 6 m behind it and 2.2 m up, looking along +z,
// and a player whose camera carries the scene's one listener.
class SeatedViewTest : public GameTest {
 protected:
  SeatedViewTest() {
    build(R"({"objects": [
      {"name": "Services", "components": [
        {"type": "ScriptHelper", "fields": {"gui_manager": "Services", "game_manager": "Services",
                                            "sitdown_helper": "Services"}},
        {"type": "GUIManager"},
        {"type": "GameManager", "fields": {"playerController": "Player"}},
        {"type": "SitdownHelper", "fields": {"player": "Player", "sit_button": "SitButton", "car_camera": "Rig"}}]},
      {"name": "SitButton", "active": false},
      {"name": "Player", "components": [
        {"type": "Rigidbody", "fields": {"mass": 80, "remove_below_fall_depth": false}},
        {"type": "PlayerControllerRigidbody", "fields": {"camera": "Player/Camera"}}],
       "children": [{"name": "Camera", "position": [0, 0.7, 0],
                     "components": [{"type": "Camera"}, {"type": "AudioListener"}]}]},
      {"name": "Chair", "position": [10, 0, 0], "components": [{"type": "Sitdown", "fields": {"type": 0, "camera": "Chair/View"}}],
       "children": [{"name": "View", "active": false, "position": [0, 1.2, 0], "euler": [0, 270, 0],
                     "components": [{"type": "Camera"}]}]},
      {"name": "Car", "position": [-10, 0, 0], "components": [
        {"type": "Rigidbody", "fields": {"mass": 900, "is_kinematic": true}},
        {"type": "BoxCollider", "fields": {"size": [1.6, 5, 3.8]}},
        {"type": "Sitdown", "fields": {"type": 1}}]},
      {"name": "Rig", "active": false, "position": [-10, 0, 0], "components": [{"type": "CarCamera", "fields": {"m_MoveSpeed": 0}}],
       "children": [{"name": "Camera", "position": [0, 2.2, -6], "components": [{"type": "Camera"}]}]},
      {"name": "Crate", "active": false}]})");
    frames(2);
  }
  void sitAt(const Vec3& where) {
    find("Player").transform().setPosition(where);
    comp<SitdownHelper>("Services").SitDown();
    frames(2);
  }
  Vec3 ears() {
    Vec3 p;
    Quat r;
    AudioListener::earsOf(scene(), p, r);
    return p;
  }
  Vec3 spawned() {
    GameObject* clone = comp<GameManager>("Services").Buld(&find("Crate"));
    return clone ? clone->transform().position() : Vec3{1e9f, 1e9f, 1e9f};
  }
};

TEST_F(SeatedViewTest, TheWorldIsHeardFromTheViewInUse) {
  struct Case {
    const char* seat;
    Vec3 playerAt;
    const char* view;
  } cases[] = {{"chair", {8, 0, 0}, "Chair/View"}, {"car", {-7, 0, 3}, "Rig/Camera"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.seat);
    EXPECT_TRUE(near(ears(), find("Player/Camera").transform().position())) << "on foot, the player's ears";
    sitAt(k.playerAt);
    ASSERT_TRUE(comp<SitdownHelper>("Services").sit);
    EXPECT_TRUE(near(ears(), find(k.view).transform().position())) << "not the world origin";
    comp<SitdownHelper>("Services").SitDown();
    frames(2);
  }
}

TEST_F(SeatedViewTest, ASpawnWhileSeatedLandsInFrontOfTheViewPastTheRide) {
  sitAt({-7, 0, 3});
  const Vec3 inCar = spawned();
  EXPECT_NEAR(inCar.x, -10.0f, 0.01f);
  EXPECT_NEAR(inCar.z, 1.9f + 3.0f, 0.01f) << "3 m past the car's front, not on its back nor behind it";
  comp<SitdownHelper>("Services").SitDown();
  frames(2);

  sitAt({8, 0, 0});
  const Vec3 inChair = spawned();
  EXPECT_NEAR(inChair.x, 7.0f, 0.01f) << "3 m before the chair's view, which looks along -x";
  EXPECT_NEAR(inChair.z, 0.0f, 0.01f);
  comp<SitdownHelper>("Services").SitDown();
  frames(2);

  // On foot again: from the player's own camera, as always.
  const Vec3 player = find("Player/Camera").transform().position();
  const Vec3 onFoot = spawned();
  EXPECT_TRUE(near(onFoot, player + find("Player/Camera").transform().forward() * 3.0f, 0.01f));
}

}  // namespace
}  // namespace bw::test

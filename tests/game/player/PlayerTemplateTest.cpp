/*
 * Builds a small world around the Player template and plays it through simulated input. The
 * fixture registers its own physics system with the engine before the scene is built, then the
 * tests find objects by path and advance the game with frames(). One test checks the parts and
 * sizes the template has to provide, the other lets the body fall, turn, walk and jump in that
 * order, each step starting from where the last one left it.
 */
#include "services/ScriptHelper.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "game/GameTestFixture.h"
#include "player/PlayerControllerRigidbody.h"

namespace bw::test {

// The player template from the assets, walking on the desktop keys.
class PlayerTemplateTest : public GameTest {
 protected:
  PlayerTemplateTest() : GameTest(true) {
    engine_.addSystem(&physics_);
    build(R"({"objects": [
      {"name": "Services", "components": [
        {"type": "ScriptHelper", "fields": {"platform_manager": "Services"}},
        {"type": "PlatformManager", "fields": {"control": 0}}]},
      {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [100, 1, 100]}}]},
      {"template": "Player", "name": "Player", "position": [0, 1.1, 0]}]})");
  }
  // physics_ is destroyed before the engine_ of the base fixture, so it has to be taken out here
  // or the engine would hold a pointer to a dead system.
  ~PlayerTemplateTest() override { engine_.removeSystem(&physics_); }
  PhysicsSystem physics_;
};

TEST_F(PlayerTemplateTest, IsATaggedCapsuleBodyWithAFirstPersonCamera) {
  GameObject& p = find("Player");
  EXPECT_EQ(p.tag(), "Player");
  ASSERT_NE(p.getComponent<Rigidbody>(), nullptr);
  ASSERT_NE(p.getComponent<CapsuleCollider>(), nullptr);
  EXPECT_FLOAT_EQ(p.getComponent<CapsuleCollider>()->radius(), 0.4f);
  EXPECT_FLOAT_EQ(p.getComponent<CapsuleCollider>()->height(), 1.8f);
  EXPECT_FLOAT_EQ(p.getComponent<Rigidbody>()->mass(), 80.0f);
  auto& player = comp<PlayerControllerRigidbody>("Player");
  EXPECT_EQ(player.camera.get(), &find("Player/Camera"));
  EXPECT_NE(find("Player/Camera").getComponent<Camera>(), nullptr);
  EXPECT_NE(find("Player/Camera").getComponent("AudioListener"), nullptr);
}

TEST_F(PlayerTemplateTest, SettlesOnTheGroundAndWalksWhereTheCameraLooks) {
  frames(60);
  GameObject& p = find("Player");
  auto& player = comp<PlayerControllerRigidbody>("Player");
  EXPECT_TRUE(player.grounded());
  const float standing = p.transform().position().y;
  // The ground box is 1 high around y = -0.5, so its top is at 0 and a capsule 1.8 high rests with
  // its centre at 0.9. It starts at 1.1 and first falls 0.2.
  EXPECT_NEAR(standing, 0.9f, 0.05f);
  input().mouseMotion({640, 0});  // 90 degrees to the right: 1280 pixels turn half round
  frames(30);
  input().keyEvent(Key::W, true);
  frames(60);
  const Vec3 pos = p.transform().position();
  EXPECT_GT(pos.x, 3.0f);
  EXPECT_NEAR(pos.z, 0.0f, 0.1f);
  EXPECT_NEAR(pos.y, standing, 0.05f);
  input().keyEvent(Key::W, false);
  player.Jump();
  frames(10);
  EXPECT_GT(p.transform().position().y, standing + 0.2f);
}

}  // namespace bw::test

// Catalogue objects spawned on the Sandbox map's big ramp, with the real
// templates and the real game manager: round things roll down, boxes do not.
#include <algorithm>
#include <cmath>

#include "game/GameTestFixture.h"
#include "flow/GameManager.h"
#include "services/ScriptHelper.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "player/PlayerControllerRigidbody.h"

namespace bw::test {

namespace {
// The big ramp of Sandbox rises along +z from its foot at z = 4 (y = 0) to
// z = 16 (y = 4), between x = -27 and -21.
constexpr float kRampFootZ = 4.0f;
constexpr float kRampX = -24.0f;
}  // namespace

class OnTheSandboxRamp : public GameTest {
 protected:
  OnTheSandboxRamp() : GameTest(true) {
    engine_.addSystem(&physics_);
    EXPECT_TRUE(engine_.scenes().loadNow("Sandbox"));
    frames(10);
  }
  ~OnTheSandboxRamp() override { engine_.removeSystem(&physics_); }

  // Stands the player on the slope facing down it, looking 50 degrees down,
  // and spawns the template where the view meets the ramp.
  GameObject* spawnOnRamp(const std::string& templateName) {
    GameObject& player = find("Player");
    auto& controller = comp<PlayerControllerRigidbody>("Player");
    controller.rotate = false;  // the test holds the view
    player.transform().setPosition({kRampX, 4.45f, 14.0f});
    player.transform().setRotation(Quat::euler(0, 180, 0));
    find("Player/Camera").transform().setRotation(Quat::euler(50, 180, 0));
    frames(1);
    GameManager* gm = ScriptHelper::Instance()->game_manager.get();
    EXPECT_NE(gm, nullptr);
    GameObject* spawned = gm ? gm->Buld(templateName) : nullptr;
    EXPECT_NE(spawned, nullptr) << templateName;
    if (spawned) {
      // On the slope, well above its foot.
      const Vec3 at = spawned->transform().position();
      EXPECT_NEAR(at.x, kRampX, 0.3f);
      EXPECT_GT(at.z, 10.0f);
      EXPECT_NEAR(at.y, (at.z - kRampFootZ) / 3.0f, 0.2f);
    }
    return spawned;
  }

  PhysicsSystem physics_;
};

TEST_F(OnTheSandboxRamp, ATireRollsDownOnItsAxle) {
  GameObject* tire = spawnOnRamp("Tire");
  ASSERT_NE(tire, nullptr);
  Rigidbody* body = tire->getComponent<Rigidbody>();
  ASSERT_NE(body, nullptr);
  EXPECT_FLOAT_EQ(body->mass(), 10.0f) << "the mass is kept";

  // Until it reaches the foot of the ramp: the turn rate about its own axle.
  int frame = 0;
  for (; frame < 600 && tire->transform().position().z > kRampFootZ + 0.5f; ++frame) frames(1);
  ASSERT_LT(frame, 600) << "it reached the foot of the ramp, at z " << tire->transform().position().z;
  const Vec3 axle = tire->transform().right();
  const float spinAtFoot = std::fabs(Vec3::dot(body->angularVelocity(), axle));  // deg/s
  EXPECT_GT(spinAtFoot, 360.0f) << "more than a turn a second";
  // It rolled straight down on its tread, the axle level and across the slope.
  EXPECT_GT(std::fabs(axle.x), 0.9f);
  EXPECT_NEAR(tire->transform().position().x, kRampX, 1.0f);
}

// A box on the same slope slides or stays, face down on it, but never rolls.
class ABoxOnTheSandboxRamp : public OnTheSandboxRamp, public ::testing::WithParamInterface<const char*> {};

TEST_P(ABoxOnTheSandboxRamp, SlidesOrStaysButDoesNotRoll) {
  GameObject* box = spawnOnRamp(GetParam());
  ASSERT_NE(box, nullptr);
  const Vec3 slopeNormal = Vec3{0, 3, -1}.normalized();
  frames(60);  // it tips onto the slope face (about 18 degrees) in the first second
  float steepestTilt = 0;
  for (int i = 0; i < 180; ++i) {
    frames(1);
    steepestTilt = std::max(steepestTilt, Vec3::angle(box->transform().up(), slopeNormal));
  }
  // Rolling over would tip it past 45 degrees; sliding may turn it about the
  // slope's normal.
  EXPECT_LT(steepestTilt, 5.0f) << "it stays face down on the slope";
}

INSTANTIATE_TEST_SUITE_P(Catalogue, ABoxOnTheSandboxRamp, ::testing::Values("Crate_Wood", "Box_Cardboard", "Block_1x1"));

}  // namespace bw::test

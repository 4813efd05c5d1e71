// The wheel tool: shots fit wheels on an axis each, the forward key drives a
// car built with them, and the undo history takes a wheel back whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "MechanismsFixture.h"
#include "engine/core/AssetDir.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/TemplateStore.h"
#include "tools/ToolMode.h"
#include "undo/BackManager.h"

namespace bw::test {
namespace {

class WheelTool : public MechanismsFixture {
 protected:
  static constexpr int kWheel = 13;
  static constexpr int kForward = 9, kBack = 0;

  void SetUp() override {
    MechanismsFixture::SetUp();
    ASSERT_GT(engine_.templates().loadFolder(defaultAssetDir() + "/templates"), 0);
  }

  // A Plate 4x2 from the catalogue, lying with its centre `height` above the ground.
  GameObject* plate(float height) {
    const GameObject* prefab = engine_.templates().find("Plate_4x2");
    EXPECT_NE(prefab, nullptr);
    if (!prefab) return nullptr;
    GameObject* p = scene().instantiate(*prefab, {0, height, 0}, Quat::identity());
    frames(1);
    return p;
  }

  // Four wheels shot on the plate's long sides, 1.4 m either way of its
  // middle, at its mid height, each from 3 m off the side as a player would.
  void fitFourWheels(float height) {
    choose(kWheel);
    for (float z : {1.0f, -1.0f})
      for (float x : {1.4f, -1.4f}) shoot({x, height, z * 4}, {x, height, z});
  }

  std::vector<Constraint*> constraints() { return scene().findObjectsOfType<Constraint>(); }
};

TEST_F(WheelTool, AShotFitsAWheelJustOffTheSurfaceOnAnAxleAlongItsNormal) {
  GameObject* car = plate(0.42f);
  ASSERT_NE(car, nullptr);
  choose(kWheel);
  ASSERT_NE(gun_tool_->currentMode(), nullptr);
  EXPECT_EQ(gun_tool_->currentMode()->caption(), "Wheel");
  shoot({1.4f, 0.42f, 4}, {1.4f, 0.42f, 1});
  const auto all = constraints();
  ASSERT_EQ(all.size(), 1u);
  const Constraint* axis = all.front();
  EXPECT_EQ(axis->kind, ConstraintKind::Axis);
  EXPECT_EQ(axis->connected.get(), car);
  const Rigidbody* wheel = axis->ownBody();
  ASSERT_NE(wheel, nullptr);
  EXPECT_EQ(wheel->gameObject().name(), "Wheel");
  EXPECT_NEAR(wheel->mass(), 10.0f, 1e-3f);
  // The side's normal is +z: the wheel's flat side stands 2 cm off the
  // plate's side (z = 1), its middle half its 0.25 m width further out.
  const Vec3 at = wheel->transform().position();
  EXPECT_NEAR(at.x, 1.4f, 0.01f);
  EXPECT_NEAR(at.z, 1.0f + 0.02f + 0.125f, 0.01f);
  EXPECT_NEAR(std::fabs(wheel->transform().transformDirection(Vec3::up()).z), 1.0f, 1e-3f) << "the axle along the normal";
  EXPECT_NEAR(std::fabs(axis->ownWorldPoint().z - at.z), 0.0f, 0.01f) << "the axis turns about the wheel's middle";
  EXPECT_GT(axis->settings.torque, 0.0f);
  EXPECT_EQ(axis->settings.forward_button, kForward);
  EXPECT_EQ(axis->settings.back_button, kBack);
}

TEST_F(WheelTool, OneUndoStepTakesTheWheelAndItsAxisBack) {
  plate(0.42f);
  fitFourWheels(0.42f);
  ASSERT_EQ(constraints().size(), 4u);
  const Rigidbody* last = constraints().back()->ownBody();
  ASSERT_NE(last, nullptr);
  int wheelsBefore = 0;
  for (Rigidbody* b : scene().findObjectsOfType<Rigidbody>()) wheelsBefore += b->gameObject().name() == "Wheel";
  EXPECT_EQ(wheelsBefore, 4);
  back_manager_->Back();
  frames(2);
  int wheelsAfter = 0;
  for (Rigidbody* b : scene().findObjectsOfType<Rigidbody>()) wheelsAfter += b->gameObject().name() == "Wheel";
  EXPECT_EQ(wheelsAfter, 3);
  EXPECT_EQ(constraints().size(), 3u);
}

// Four wheels on a Plate 4x2 make a car: held, the forward key drives it
// 50 m straight along the plate's long side on flat ground within 10 s; the
// back key then drives it back.
TEST_F(WheelTool, FourWheelsMakeACarThatDrivesFiftyMetresStraightOnItsKeys) {
  GameObject* car = plate(0.42f);
  ASSERT_NE(car, nullptr);
  fitFourWheels(0.42f);
  ASSERT_EQ(constraints().size(), 4u);
  seconds(1.0f);  // it settles on its wheels
  const Vec3 start = car->transform().position();
  EXPECT_NEAR(start.y, 0.42f, 0.1f) << "it stands on its wheels";

  float took = -1, farthestOff = 0, travelled = 0;
  const int most = static_cast<int>(10.0f / kDt + 0.5f);
  for (int i = 1; i <= most; ++i) {
    hub_->Press(kForward);
    frames(1);
    const Vec3 p = car->transform().position();
    travelled = p.x - start.x;
    farthestOff = std::max(farthestOff, std::fabs(p.z - start.z));
    if (travelled >= 50.0f) {
      took = static_cast<float>(i) * kDt;
      break;
    }
  }
  hub_->Up(kForward);
  std::printf("car: %.2f m in %.2f s, at most %.2f m off its line\n", travelled, took, farthestOff);
  EXPECT_GT(took, 0.0f) << "it covered only " << travelled << " m in 10 s";
  EXPECT_LE(farthestOff, 2.0f);
  EXPECT_GT(car->transform().transformDirection(Vec3::up()).y, 0.9f) << "it stays upright";

  const float there = car->transform().position().x;
  hold(kBack, 3.0f);
  EXPECT_LT(car->transform().position().x, there - 2.0f) << "the back key drives it back";
}

}  // namespace
}  // namespace bw::test

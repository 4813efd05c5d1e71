// Bodies that interpolate are drawn between fixed steps, with everything
// they carry; other objects are drawn where their transforms are.
#include <gtest/gtest.h>

#include "engine/app/Engine.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/RenderPose.h"

namespace bw::test {
namespace {

Vec3 translationOf(const Mat4& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }

TEST(RenderInterpolation, PartsOfAnInterpolatingBodyAreDrawnAtItsBlendedPose) {
  EngineConfig c;
  c.loadTemplates = false;
  Engine engine(c);
  PhysicsSystem physics;
  engine.addSystem(&physics);
  engine.scenes().setActive(std::make_unique<Scene>("Fall", 50));
  Scene& scene = engine.scene();

  RigidbodyDesc smooth;
  smooth.interpolation = true;
  smooth.angularVelocity = {0, 90, 0};
  GameObject* crate = scene.createObject("Crate");
  crate->transform().setPosition({0, 10, 0});
  crate->addComponent<Rigidbody>(smooth);
  GameObject* lid = scene.createObject("Lid", crate);
  lid->transform().setLocalPosition({0, 0.5f, 0.25f});
  GameObject* plain = scene.createObject("Plain");
  plain->transform().setPosition({3, 10, 0});
  plain->addComponent<Rigidbody>();

  // 30 ms frames leave the clock between fixed steps on most frames.
  int checked = 0;
  for (int i = 0; i < 12; ++i) {
    engine.frame(0.03f);
    float fraction = engine.time().fixedStepFraction();
    if (fraction < 0.2f || fraction > 0.8f) continue;
    ++checked;
    Vec3 bodyPos;
    Quat bodyRot;
    crate->getComponent<Rigidbody>()->renderPose(bodyPos, bodyRot);
    ASSERT_GT(bodyPos.y, crate->transform().position().y + 1e-4f) << "the blend lags the last step while falling";

    RenderPoseCache poses;
    Vec3 drawnLid = translationOf(poses.worldMatrix(*lid));
    Vec3 expectedLid = bodyPos + bodyRot * Vec3{0, 0.5f, 0.25f};
    EXPECT_NEAR(drawnLid.x, expectedLid.x, 1e-4f);
    EXPECT_NEAR(drawnLid.y, expectedLid.y, 1e-4f);
    EXPECT_NEAR(drawnLid.z, expectedLid.z, 1e-4f);
    Vec3 drawnCrate = translationOf(poses.worldMatrix(*crate));
    EXPECT_NEAR(drawnCrate.y, bodyPos.y, 1e-4f);

    // A camera riding the lid looks from the same blended place.
    Vec3 eye;
    Quat look;
    renderPoseOf(*lid, eye, look);
    EXPECT_NEAR(eye.y, expectedLid.y, 1e-4f);
    EXPECT_NEAR(Quat::angle(look, bodyRot), 0.0f, 0.05f);

    // Without interpolation: where the transform is.
    EXPECT_EQ(translationOf(poses.worldMatrix(*plain)), plain->transform().position());
  }
  EXPECT_GE(checked, 3);
  engine.removeSystem(&physics);
}

}  // namespace
}  // namespace bw::test

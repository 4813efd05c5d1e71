// Which camera renders, and what the quality levels switch.
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "RenderTestLook.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"

namespace bw::test {
namespace {

// Main and Seat share depth 0 while Overview has -1. The seat starts inactive, so Main is the only
// camera at the top depth to begin with.
TEST(CameraChoice, HighestDepthWinsAndAnActivatedCameraTakesTheViewUntilDeactivated) {
  EngineConfig c;
  c.loadTemplates = false;
  Engine engine(c);
  engine.scenes().setActive(std::make_unique<Scene>("Cameras", 50));
  Scene& scene = engine.scene();
  buildScene(scene, json::parse(R"({"objects": [
    {"name": "Main", "components": [{"type": "Camera", "fields": {"depth": 0}}]},
    {"name": "Overview", "components": [{"type": "Camera", "fields": {"depth": -1}}]},
    {"name": "Car", "children": [
      {"name": "Seat", "active": false, "components": [{"type": "Camera", "fields": {"depth": 0, "fieldOfView": 70}}]}]}
  ]})"),
             engine.templates(), "test");
  GameObject* main = scene.find("Main");
  GameObject* seat = scene.find("Car/Seat");
  ASSERT_TRUE(main && seat);
  EXPECT_EQ(&Camera::current(scene)->gameObject(), main);
  // The depths are equal, so it is the activation that decides for the seat.
  seat->setActive(true);
  EXPECT_EQ(&Camera::current(scene)->gameObject(), seat);
  seat->setActive(false);
  EXPECT_EQ(&Camera::current(scene)->gameObject(), main);
  main->getComponent<Camera>()->setEnabled(false);
  EXPECT_EQ(Camera::current(scene)->gameObject().name(), "Overview");
  scene.destroy(scene.find("Overview"));
  // destroy only marks the object, and no frame runs here to finish the job; without this call
  // Overview could still be found.
  scene.flushDestroyed();
  EXPECT_EQ(Camera::current(scene), nullptr);
}

TEST(CameraChoice, ScreenPointsAndRaysAgree) {
  EngineConfig c;
  c.loadTemplates = false;
  Engine engine(c);
  Scene& scene = engine.scene();
  GameObject* obj = scene.createObject("Cam");
  obj->transform().setPosition({1, 2, 3});
  obj->transform().setEulerAngles({10, 30, 0});
  auto* cam = obj->addComponent<Camera>();
  Vec2 screen{640, 360};
  // A point straight ahead lands in the middle of the screen whatever the camera's position and
  // turn, and z is its distance along the view, here 10.
  Vec3 centre = cam->worldToScreenPoint(obj->transform().position() + obj->transform().forward() * 10, screen);
  EXPECT_NEAR(centre.x, 320, 1e-3);
  EXPECT_NEAR(centre.y, 180, 1e-3);
  EXPECT_NEAR(centre.z, 10, 1e-4);
  // Two opposite corners and one point off the centre, since a flipped axis or a wrong aspect
  // would not show in the middle. Any distance along the ray must come back to the same pixel.
  for (Vec2 p : {Vec2{0, 0}, Vec2{640, 360}, Vec2{100, 300}}) {
    Ray r = cam->screenPointToRay(p, screen);
    Vec3 back = cam->worldToScreenPoint(r.origin + r.direction * 25, screen);
    EXPECT_NEAR(back.x, p.x, 1e-2);
    EXPECT_NEAR(back.y, p.y, 1e-2);
  }
}

TEST(Quality, LevelsSwitchShadowsAndRenderScaleAtOnce) {
  RenderFixture f(false, 160, 120, 5);
  ASSERT_NE(f.renderer(), nullptr);
  ASSERT_TRUE(f.engine().scenes().loadNow("RenderTest"));
  f.frames(1);
  // Shows that the scene does cast shadows, so a zero count at a lower level comes from the
  // setting and not from an empty scene.
  EXPECT_GT(f.renderer()->stats().shadow.drawCalls, 0);
  for (int level = 0; level < Engine::kQualityLevels; ++level) {
    f.engine().setQualityLevel(level);
    f.frames(1);
    QualitySettings q = QualitySettings::forLevel(level);
    EXPECT_EQ(f.renderer()->stats().shadow.drawCalls > 0, q.shadowMapSize > 0) << Engine::qualityName(level);
    Picture pic = f.screenshot("quality.png");
    EXPECT_EQ(pic.width, 160) << Engine::qualityName(level);  // the frame keeps the window size
    EXPECT_EQ(pic.height, 120);
  }
  EXPECT_EQ(QualitySettings::forLevel(0).shadowMapSize, 0);
  EXPECT_LT(QualitySettings::forLevel(0).renderScale, 1.0f);
  EXPECT_GT(QualitySettings::forLevel(5).msaaSamples, 1);
  // A level past the last one gives the top level's shadow map size.
  EXPECT_EQ(QualitySettings::forLevel(99).shadowMapSize, QualitySettings::forLevel(5).shadowMapSize);
}

TEST(Quality, MediumAndAboveShowTheSameSceneWhicheverTargetsTheLastLevelLeft) {
  // Medium draws one sample straight into the frame; High and above draw
  // multisampled and resolve into it. Going back and forth re-makes the
  // targets with and without their depth buffers.
  RenderFixture f(false, 320, 240, 2);
  ASSERT_NE(f.renderer(), nullptr);
  ASSERT_TRUE(f.engine().scenes().loadNow("RenderTest"));
  const Camera& cam = *Camera::current(f.scene());
  Vec2 size{320, 240};
  const Vec3 boxFrontWorld{0, 0.55f, -0.5f}, shadowWorld{0.95f, 0, 0.6f};
  // Turns a world point into the pixel to sample, so the same spot on the box or in the shadow is
  // read at each level.
  auto at = [&](Vec3 w) {
    Vec3 p = cam.worldToScreenPoint(w, size);
    return Vec2{p.x, p.y};
  };
  // Indexed by level; entries 0 and 1 stay unused because the loop starts at Medium, level 2.
  Rgb boxFront[Engine::kQualityLevels], shadow[Engine::kQualityLevels];
  // Level 2 comes after 4 and again after 5, so it runs twice on targets left by a multisampled
  // level. The second visit overwrites the first, and its colours are the reference below.
  for (int level : {4, 2, 5, 2, 3}) {
    SCOPED_TRACE(Engine::qualityName(level));
    f.engine().setQualityLevel(level);
    f.frames(2);
    Picture pic = f.screenshot("quality-look.png");
    expectRenderTestLook(pic, cam);
    boxFront[level] = pic.around(at(boxFrontWorld));
    shadow[level] = pic.around(at(shadowWorld));
  }
  for (int level : {3, 4, 5}) {
    // Brightness is compared with a small tolerance, as multisampling may shift edges a little.
    EXPECT_NEAR(boxFront[level].luma(), boxFront[2].luma(), 0.04f) << Engine::qualityName(level);
    EXPECT_NEAR(shadow[level].luma(), shadow[2].luma(), 0.06f) << Engine::qualityName(level);
  }
}

}  // namespace
}  // namespace bw::test

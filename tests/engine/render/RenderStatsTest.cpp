// Batching: thousands of boxes of a few materials cost a handful of draw calls.
#include <gtest/gtest.h>

#include <string>

#include "RenderFixture.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"

namespace bw::test {
namespace {

// Builds scenes of mesh objects, renders them offscreen and reads the renderer's counters to check
// batching, culling and the handling of unknown meshes. The counters are read only after frames
// have run, since drawing fills them. One scene is made in code through this helper, the other
// from JSON that brings its own camera.
void addCamera(Scene& scene, Vec3 at, Vec3 euler) {
  GameObject* cam = scene.createObject("Camera");
  cam->transform().setPosition(at);
  cam->transform().setEulerAngles(euler);
  cam->addComponent<Camera>();
}

TEST(RenderStats, TwoThousandBoxesOfFourMaterialsDrawInAtMostEightOpaqueCalls) {
  RenderFixture f(false, 160, 120);
  ASSERT_NE(f.renderer(), nullptr);
  f.useEmptyScene();
  Scene& scene = f.scene();
  addCamera(scene, {0, 30, -60}, {30, 0, 0});
  GameObject* sun = scene.createObject("Sun");
  sun->transform().setEulerAngles({50, 30, 0});
  sun->addComponent<Light>();
  // Four materials: two plain colours, one tinted texture, one glowing.
  auto checker = std::make_shared<Texture>("checker-test", 2, 2);
  // i / 4 is the texel, so texels 0 and 3 get 40 and texels 1 and 2 get 255, in all four channels:
  // a diagonal checker.
  for (size_t i = 0; i < checker->pixels().size(); ++i) checker->pixels()[i] = (i / 4) % 3 ? 255 : 40;
  checker->touch();
  for (int i = 0; i < 2000; ++i) {
    GameObject* box = scene.createObject("Box" + std::to_string(i));
    // A grid of 50 columns and 40 rows, 1 m apart: box 1999 stands at x 24, z 39.
    box->transform().setPosition({static_cast<float>(i % 50) - 25, 0.5f, static_cast<float>(i / 50)});
    auto* r = box->addComponent<MeshRenderer>();
    // The look changes with every box, 500 of each, so merging only neighbours in creation order
    // would not bring the calls down.
    switch (i % 4) {
      case 0: r->color = {0.8f, 0.2f, 0.2f}; break;
      case 1: r->color = {0.2f, 0.3f, 0.8f}; break;
      case 2: r->texture = checker; break;
      default: r->emission = {0.5f, 0.4f, 0.1f}; break;
    }
  }
  f.frames(2);
  const RenderStats& s = f.renderer()->stats();
  // A box is either drawn or culled. The sum stays 2000 after two frames, so the counters cover
  // one frame and do not add up.
  EXPECT_EQ(s.opaque.instances + s.culled, 2000);
  EXPECT_GT(s.opaque.instances, 1000);  // most are in view
  EXPECT_LE(s.opaque.drawCalls, 8);
  EXPECT_GE(s.opaque.drawCalls, 2);  // the textured boxes cannot share a call with the plain ones
  EXPECT_LE(s.shadow.drawCalls, 8);
}

TEST(RenderStats, MeshesOffScreenAreCulledAndUnknownMeshesAreSkippedWithALogLine) {
  RenderFixture f(false, 160, 120);
  ASSERT_NE(f.renderer(), nullptr);
  f.useEmptyScene();
  // Starts before the scene is built, so the line is caught whether building or drawing writes it.
  LogCapture log;
  f.build(R"({"objects": [
    {"name": "Camera", "position": [0, 1, -5], "components": [{"type": "Camera"}]},
    {"name": "Ahead", "position": [0, 1, 0], "components": [{"type": "MeshRenderer", "fields": {"mesh": "sphere"}}]},
    {"name": "Behind", "position": [0, 1, -20], "components": [{"type": "MeshRenderer", "fields": {"mesh": "cube"}}]},
    {"name": "Odd", "position": [1, 1, 0], "components": [{"type": "MeshRenderer", "fields": {"mesh": "teapot"}}]}
  ]})");
  f.frames(1);
  const RenderStats& s = f.renderer()->stats();
  // Only the sphere is drawn and only the cube behind the camera is culled; the teapot counts as
  // neither.
  EXPECT_EQ(s.opaque.instances, 1);
  EXPECT_EQ(s.culled, 1);
  EXPECT_TRUE(log.contains("unknown mesh 'teapot'"));
  EXPECT_EQ(log.count("unknown mesh 'teapot'"), 1);  // not once a frame
}

}  // namespace
}  // namespace bw::test

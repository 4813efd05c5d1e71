// The RenderTest scene drawn through the platform layer on both contexts:
// sky, ground, the lit box and its shadow by their colours.
#include <gtest/gtest.h>

#include "RenderFixture.h"

namespace bw::test {
namespace {

class SceneRenderTest : public ::testing::TestWithParam<bool> {};

TEST_P(SceneRenderTest, RenderTestSceneShowsSkyGroundBoxAndShadow) {
  RenderFixture f(GetParam());
  ASSERT_NE(f.platform(), nullptr);
  ASSERT_TRUE(f.engine().scenes().loadNow("RenderTest"));
  f.frames(30);
  Picture pic = f.screenshot(GetParam() ? "render-test-gles.png" : "render-test-gl.png");
  ASSERT_EQ(pic.width, 320);
  ASSERT_EQ(pic.height, 240);

  Rgb sky = pic.around({160, 232});
  Rgb ground = pic.around(f.project({-2.5f, 0, 0.5f}));
  Rgb shadow = pic.around(f.project({0.95f, 0, 0.6f}));
  Rgb boxFront = pic.around(f.project({0, 0.55f, -0.5f}));
  Rgb boxTop = pic.around(f.project({0, 1.0f, 0}), 1);
  SCOPED_TRACE(::testing::Message() << "sky " << sky << " ground " << ground << " shadow " << shadow << " box front "
                                    << boxFront << " box top " << boxTop);

  // Sky: a light blue.
  EXPECT_GT(sky.b, 0.6f);
  EXPECT_GT(sky.b, sky.r + 0.1f);
  // Ground: the grass green, lit.
  EXPECT_GT(ground.g, ground.r);
  EXPECT_GT(ground.g, ground.b);
  EXPECT_GT(ground.luma(), 0.35f);
  // Shadow: the same green, clearly darker, not black.
  EXPECT_GT(shadow.g, shadow.r);
  EXPECT_LT(shadow.luma(), ground.luma() * 0.7f);
  EXPECT_GT(shadow.luma(), 0.08f);
  // Box: orange, its top facing the sun brighter than its front.
  EXPECT_GT(boxFront.r, boxFront.g + 0.15f);
  EXPECT_GT(boxFront.r, boxFront.b + 0.3f);
  EXPECT_GT(boxTop.luma(), boxFront.luma());

  const RenderStats& stats = f.renderer()->stats();
  EXPECT_EQ(stats.opaque.instances, 2);
  EXPECT_GE(stats.shadow.instances, 1);
}

INSTANTIATE_TEST_SUITE_P(Contexts, SceneRenderTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "GLES3" : "GL33"; });

}  // namespace
}  // namespace bw::test

// The RenderTest scene drawn through the platform layer on both contexts:
// sky, ground, the lit box and its shadow by their colours.
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "RenderTestLook.h"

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

  expectRenderTestLook(pic, *Camera::current(f.scene()));

  const RenderStats& stats = f.renderer()->stats();
  EXPECT_EQ(stats.opaque.instances, 2);
  EXPECT_GE(stats.shadow.instances, 1);
}

INSTANTIATE_TEST_SUITE_P(Contexts, SceneRenderTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "GLES3" : "GL33"; });

}  // namespace
}  // namespace bw::test

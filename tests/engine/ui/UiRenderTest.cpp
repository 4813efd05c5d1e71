// The UI test scene drawn by the real renderer, headless: each text shows
// in its own rectangle (Chinese, Cyrillic and Latin lines).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "UiTestLabels.h"
#include "engine/render/RenderFixture.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace bw::test {
namespace {

TEST(UiRender, TheUiTestSceneShowsItsThreeTextsInTheirRectangles) {
  RenderFixture f(false, 960, 540);
  ASSERT_NE(f.renderer(), nullptr);
  UiSystem ui;
  f.engine().addSystem(&ui);
  ASSERT_TRUE(f.engine().scenes().loadNow("UITest"));
  EXPECT_EQ(f.engine().scene().buildIndex(), 101);
  f.frames(3);
  Picture pic = f.screenshot("uitest.png");
  expectLabels(pic, f.scene());
  f.engine().removeSystem(&ui);
}

}  // namespace
}  // namespace bw::test

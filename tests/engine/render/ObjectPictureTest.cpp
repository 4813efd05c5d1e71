// Catalogue pictures of template objects, in a run with no window at all.
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/platform/GraphicsDevice.h"
#include "engine/platform/ObjectPicture.h"

namespace bw::test {
namespace {

class ObjectPicture : public ::testing::Test {
 protected:
  ObjectPicture() : engine_(config()) {}
  // This body runs before engine_ is destroyed, so the shared device goes first. Releasing it
  // after each test also lets the next one start with no current device.
  ~ObjectPicture() override { GraphicsDevice::releaseShared(); }
  // Static because it is called while engine_ is still being constructed.
  static EngineConfig config() {
    EngineConfig c;
    c.loadTemplates = false;
    return c;
  }
  Engine engine_;
};

TEST_F(ObjectPicture, TemplateIsFramedOnATransparentBackgroundWithoutAPlatform) {
  ASSERT_EQ(GraphicsDevice::current(), nullptr);
  ASSERT_TRUE(engine_.templates().loadJson(json::parse(R"({"name": "Table", "components": [],
    "children": [
      {"name": "Top", "position": [0, 0.75, 0], "scale": [1.6, 0.08, 0.9],
       "components": [{"type": "MeshRenderer", "fields": {"mesh": "cube", "color": [0.2, 0.35, 0.9]}}]},
      {"name": "Leg", "position": [0.7, 0.37, 0.35], "scale": [0.08, 0.74, 0.08],
       "components": [{"type": "MeshRenderer", "fields": {"mesh": "cylinder", "color": [0.2, 0.35, 0.9]}}]},
      {"name": "Hidden", "active": false, "position": [30, 0, 0],
       "components": [{"type": "MeshRenderer", "fields": {"mesh": "cube"}}]}]})"),
                                           "test"));
  GameObject* table = engine_.templates().find("Table");
  ASSERT_NE(table, nullptr);
  table->transform().setPosition({500, 20, -300});  // where the template stands does not matter

  // Starts at 1 by 1, so the size checks below prove that the call resized it.
  Texture pic("Table picture", 1, 1);
  uint64_t version = pic.version();
  ASSERT_TRUE(renderObjectPicture(*table, 96, pic));
  EXPECT_NE(GraphicsDevice::current(), nullptr);  // made on demand
  ASSERT_EQ(pic.width(), 96);
  ASSERT_EQ(pic.height(), 96);
  EXPECT_GT(pic.version(), version);
  std::string dir = renderTempDir().string();
  ASSERT_TRUE(writePng(dir + "/table-picture.png", 96, 96, pic.pixels().data()));

  // Four bytes a pixel, row by row, alpha last: (95, 95) gives (95 * 96 + 95) * 4 + 3 = 36863, the
  // final byte of the picture.
  auto alpha = [&](int x, int y) { return pic.pixels()[(static_cast<size_t>(y) * 96 + x) * 4 + 3]; };
  // Corners are empty; the object fills the middle and reaches near the
  // edges (framed to its bounds, the hidden part left out).
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(95, 95), 0);
  // The limits start inside out, so the first solid pixel sets all four, and maxX stays -1 if
  // there is none.
  int minX = 96, maxX = -1, minY = 96, maxY = -1;
  long blue = 0, red = 0;
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 96; ++x)
      if (alpha(x, y) == 255) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        const uint8_t* p = &pic.pixels()[(static_cast<size_t>(y) * 96 + x) * 4];
        blue += p[2];
        red += p[0];
      }
  ASSERT_GE(maxX, 0) << "nothing drawn";
  // The inactive cube at x = 30 would stretch the framed width from about 1.6 m to over 31 m and
  // shrink the table to some five pixels, far below this bound.
  EXPECT_GT(maxX - minX, 60);
  EXPECT_LT(minX, 20);
  EXPECT_GT(maxX, 76);
  // The mesh colour has 0.9 blue to 0.2 red; asking for only twice as much leaves room for what
  // lighting does to the ratio.
  EXPECT_GT(blue, red * 2);  // lit in its own colour
}

// Covers a template without meshes, a size of zero and one far too large. Each returns false and
// leaves the caller's texture as it was.
TEST_F(ObjectPicture, NothingToDrawOrABadSizeIsRefusedWithALogLine) {
  LogCapture log;
  ASSERT_TRUE(engine_.templates().loadJson(json::parse(R"({"name": "Empty", "components": []})"), "test"));
  Texture pic("p", 4, 4);
  EXPECT_FALSE(renderObjectPicture(*engine_.templates().find("Empty"), 32, pic));
  EXPECT_TRUE(log.contains("no meshes"));
  EXPECT_FALSE(renderObjectPicture(*engine_.templates().find("Empty"), 0, pic));
  EXPECT_FALSE(renderObjectPicture(*engine_.templates().find("Empty"), 100000, pic));
  EXPECT_EQ(pic.width(), 4);  // untouched
}

TEST_F(ObjectPicture, UsesThePlatformsContextWhenThereIsOne) {
  RenderFixture f(true, 64, 64);
  ASSERT_NE(f.platform(), nullptr);
  // Remembered before the picture is made, to show afterwards that the platform's device was used
  // and not replaced by a new one.
  GraphicsDevice* device = GraphicsDevice::current();
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(f.engine().templates().loadJson(
      json::parse(R"({"name": "Ball", "components": [{"type": "MeshRenderer", "fields": {"mesh": "sphere"}}]})"),
      "test"));
  Texture pic("Ball picture", 1, 1);
  ASSERT_TRUE(renderObjectPicture(*f.engine().templates().find("Ball"), 32, pic));
  EXPECT_EQ(GraphicsDevice::current(), device);
  // Alpha of pixel (16, 16), the middle of the 32 pixel picture, which a framed ball must cover.
  EXPECT_EQ(pic.pixels()[(16 * 32 + 16) * 4 + 3], 255);
  // The platform still renders its frames afterwards.
  f.useEmptyScene();
  f.frames(1);
  EXPECT_EQ(f.screenshot("after-picture.png").width, 64);
}

}  // namespace
}  // namespace bw::test

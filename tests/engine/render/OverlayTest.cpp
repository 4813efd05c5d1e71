// The overlay after the 3D pass: UI quads (plain, glyph coverage, clipped)
// and camera-facing particles, drawn from what every system hands over.
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/platform/ObjectPicture.h"

namespace bw::test {
namespace {

void quad(UiDrawList& list, Vec2 lo, Vec2 hi, Color c, std::shared_ptr<Texture> tex = nullptr, bool coverage = false,
          bool clip = false, Vec2 clipLo = {}, Vec2 clipHi = {}) {
  auto base = static_cast<uint32_t>(list.vertices.size());
  list.vertices.push_back({{lo.x, lo.y}, {0, 0}, c});
  list.vertices.push_back({{hi.x, lo.y}, {1, 0}, c});
  list.vertices.push_back({{hi.x, hi.y}, {1, 1}, c});
  list.vertices.push_back({{lo.x, hi.y}, {0, 1}, c});
  UiDrawCommand cmd;
  cmd.texture = std::move(tex);
  cmd.firstIndex = static_cast<uint32_t>(list.indices.size());
  cmd.indexCount = 6;
  cmd.alphaTexture = coverage;
  cmd.clip = clip;
  cmd.clipMin = clipLo;
  cmd.clipMax = clipHi;
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) list.indices.push_back(base + i);
  list.commands.push_back(cmd);
}

// A 2 x 1 coverage texture, as the glyph atlas holds it: the left texel
// covered, the right one empty.
std::shared_ptr<Texture> halfCovered(const std::string& name) {
  auto t = std::make_shared<Texture>(name, 2, 1);
  t->pixels() = {255, 0, 0, 255, 0, 0, 0, 255};
  t->linearFilter = false;
  t->touch();
  return t;
}

// Hands the renderer an overlay and, when asked, one particle, as the UI and
// the particle systems do.
class OverlaySource : public EngineSystem {
 public:
  std::shared_ptr<Texture> glyphs;
  bool particles = false;
  bool overlay = true;
  std::vector<UiCover> covers;  // handed over as given, whatever the quads
  bool riders = false;  // a glyph quad and a plain one in one textured command
  void addDrawLists(Scene&, SceneDrawLists& lists) override {
    lists.ui.covers = covers;
    if (riders) {
      quad(lists.ui, {60, 10}, {100, 50}, {0, 1, 0, 1}, glyphs, true);
      quad(lists.ui, {110, 10}, {150, 50}, {1, 0, 0, 1}, glyphs, true);
      UiDrawList& l = lists.ui;
      for (size_t v = l.vertices.size() - 4; v < l.vertices.size(); ++v) {
        l.vertices[v].plain = 1;
        l.vertices[v].uv = {0.9f, 0.5f};  // the empty texel
      }
      l.commands[l.commands.size() - 2].indexCount += 6;
      l.commands.pop_back();
    }
    if (overlay) {
      quad(lists.ui, {10, 10}, {50, 50}, {1, 0, 0, 1});
      // Coverage in the red channel: left half covered, right half empty.
      quad(lists.ui, {60, 10}, {100, 50}, {0, 1, 0, 1}, glyphs, true);
      // Clipped to its left half.
      quad(lists.ui, {110, 10}, {150, 50}, {0, 0, 1, 1}, nullptr, false, true, {110, 10}, {130, 50});
    }
    if (!particles) return;
    BillboardBatch b;
    b.blend = BlendMode::Additive;
    b.billboards.push_back({{0, 1, 5}, 3.0f, 0, {1, 0, 0, 1}});
    lists.billboards.push_back(b);
  }
};

TEST(Overlay, UiQuadsCoverageAndClipping) {
  RenderFixture f(false, 200, 100);
  ASSERT_NE(f.renderer(), nullptr);
  f.useEmptyScene();  // no camera: the UI over a plain backdrop
  OverlaySource ui;
  ui.glyphs = halfCovered("coverage");
  f.engine().addSystem(&ui);
  f.frames(1);
  Picture pic = f.screenshot("overlay-ui.png");
  f.engine().removeSystem(&ui);
  ASSERT_EQ(pic.width, 200);
  Rgb backdrop = pic.at(190, 90);
  Rgb red = pic.at(30, 30), covered = pic.at(70, 30), uncovered = pic.at(90, 30);
  Rgb clippedIn = pic.at(120, 30), clippedOut = pic.at(140, 30);
  EXPECT_GT(red.r, 0.95f);
  EXPECT_LT(red.g, 0.05f);
  EXPECT_GT(covered.g, 0.95f);
  EXPECT_NEAR(uncovered.g, backdrop.g, 0.02f);  // coverage 0: the backdrop shows
  EXPECT_GT(clippedIn.b, 0.95f);
  EXPECT_NEAR(clippedOut.b, backdrop.b, 0.02f);
  // Neighbouring commands of one state would merge; these three differ.
  EXPECT_EQ(f.renderer()->stats().ui.drawCalls, 3);
}

// Small plain quads ride along in a textured call: they show their colour
// whatever the texture holds under their coordinates.
TEST(Overlay, APlainQuadInATexturedCallShowsItsOwnColour) {
  RenderFixture f(false, 200, 100);
  ASSERT_NE(f.renderer(), nullptr);
  f.useEmptyScene();
  OverlaySource ui;
  ui.overlay = false;
  ui.glyphs = halfCovered("coverage-riders");
  ui.riders = true;
  f.engine().addSystem(&ui);
  f.frames(1);
  Picture pic = f.screenshot("overlay-riders.png");
  f.engine().removeSystem(&ui);
  EXPECT_EQ(f.renderer()->stats().ui.drawCalls, 1);
  Rgb glyphCovered = pic.at(70, 30), glyphEmpty = pic.at(90, 30), rider = pic.at(130, 30), backdrop = pic.at(190, 90);
  EXPECT_GT(glyphCovered.g, 0.95f);
  EXPECT_NEAR(glyphEmpty.g, backdrop.g, 0.02f);
  EXPECT_GT(rider.r, 0.95f) << "the plain quad takes its colour, not the empty texel's coverage";
  EXPECT_LT(rider.g, 0.05f);
}

TEST(Overlay, AdditiveParticlesBrightenWhatIsBehindThem) {
  RenderFixture f(true, 160, 120);
  ASSERT_NE(f.renderer(), nullptr);
  f.useEmptyScene();
  f.build(R"({"objects": [{"name": "Camera", "position": [0, 1, 0], "components": [{"type": "Camera"}]}]})");
  OverlaySource fx;
  fx.overlay = false;
  f.engine().addSystem(&fx);
  f.frames(1);
  Rgb before = f.screenshot("overlay-before.png").at(80, 60);
  fx.particles = true;
  f.frames(1);
  Picture pic = f.screenshot("overlay-particles.png");
  f.engine().removeSystem(&fx);
  Rgb centre = pic.at(80, 60), corner = pic.at(2, 2);
  EXPECT_GT(centre.r, before.r + 0.2f);
  EXPECT_NEAR(centre.b, before.b, 0.03f);  // red added, nothing taken away
  EXPECT_NEAR(corner.r, f.screenshot("overlay-after.png").at(2, 2).r, 0.01f);
  EXPECT_EQ(f.renderer()->stats().billboards.instances, 1);
}

// Under a cover the 3D pass shades nothing (the clear colour is left, for
// the panel over it to hide); every pixel outside it is the picture drawn
// without the cover, at each kind of target: a half-size one shown scaled,
// the frame itself, a multisampled one.
TEST(Overlay, ThePictureUnderACoverIsLeftUnshadedAndNothingBesideIt) {
  for (int quality : {0, 2, 3}) {
    SCOPED_TRACE("quality " + std::to_string(quality));
    RenderFixture f(false, 200, 100, quality);
    ASSERT_NE(f.renderer(), nullptr);
    f.useEmptyScene();
    f.build(R"({"objects": [{"name": "Camera", "position": [0, 1, 0], "components": [{"type": "Camera"}]}]})");
    OverlaySource ui;
    ui.overlay = false;
    f.engine().addSystem(&ui);
    f.frames(1);
    const Picture open = f.screenshot("cover-none-" + std::to_string(quality) + ".png");
    ui.covers = {{{40, 30}, {120, 90}}};
    f.frames(1);
    const Picture covered = f.screenshot("cover-some-" + std::to_string(quality) + ".png");
    f.engine().removeSystem(&ui);
    ASSERT_EQ(covered.width, 200);
    int unshaded = 0, inside = 0, changedOutside = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x) {
        const Rgb a = open.at(x, y), b = covered.at(x, y);
        if (x >= 44 && x < 116 && y >= 34 && y < 86) {  // a half-size target is shown filtered
          ++inside;
          unshaded += b.r + b.g + b.b < 0.02f;
        } else if (!(x >= 40 && x < 120 && y >= 30 && y < 90)) {
          changedOutside += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 0.01f;
        }
      }
    EXPECT_GT(open.at(80, 60).b, 0.2f) << "the sky stands where the cover goes";
    EXPECT_EQ(unshaded, inside);
    EXPECT_EQ(changedOutside, 0);
  }
}

// The lists are the frame's: a system that stops handing an overlay over
// leaves none behind on the next frame.
TEST(Overlay, ListsHoldOnlyTheFrameTheyWereHandedFor) {
  RenderFixture f(false, 200, 100);
  ASSERT_NE(f.renderer(), nullptr);
  f.useEmptyScene();
  OverlaySource ui;
  f.engine().addSystem(&ui);
  f.frames(1);
  Rgb shown = f.screenshot("overlay-shown.png").at(30, 30);
  ui.overlay = false;
  f.frames(1);
  Picture pic = f.screenshot("overlay-gone.png");
  f.engine().removeSystem(&ui);
  EXPECT_GT(shown.r, 0.95f);
  EXPECT_NEAR(pic.at(30, 30).r, pic.at(190, 90).r, 0.02f) << "the red quad of the frame before stays";
  EXPECT_EQ(f.renderer()->stats().ui.drawCalls, 0);
}

// A picture of the player's view (a save's thumbnail): the camera's picture
// at the size asked for, without the overlay, and the shown frame untouched.
TEST(Overlay, ScenePictureLeavesTheOverlayOut) {
  RenderFixture f(false, 200, 100);
  ASSERT_NE(f.renderer(), nullptr);
  f.useEmptyScene();
  f.build(R"({"objects": [{"name": "Camera", "position": [0, 1, 0], "components": [{"type": "Camera"}]}]})");
  OverlaySource ui;
  ui.covers = {{{10, 10}, {50, 50}}};  // the red quad's
  f.engine().addSystem(&ui);
  f.frames(1);
  Texture view("view", 1, 1);
  ASSERT_TRUE(renderScenePicture(f.scene(), 100, 50, view));
  Picture frame = f.screenshot("overlay-frame.png");
  f.engine().removeSystem(&ui);
  ASSERT_EQ(view.width(), 100);
  ASSERT_EQ(view.height(), 50);
  // The red quad stands at (10..50, 10..50) of the frame: (15, 15) of a
  // picture half the size, where the picture shows the sky instead.
  const uint8_t* px = &view.pixels()[(static_cast<size_t>(15) * 100 + 15) * 4];
  EXPECT_GT(frame.at(30, 30).r, 0.95f) << "the frame keeps its overlay";
  EXPECT_FALSE(px[0] > 242 && px[1] < 13 && px[2] < 13) << "the red quad is in the picture";
  EXPECT_GT(px[2], 50) << "the picture has the sky where the frame's overlay covers it";
  EXPECT_EQ(px[3], 255);

  LogCapture log;
  f.useEmptyScene();
  EXPECT_FALSE(renderScenePicture(f.scene(), 100, 50, view));
  EXPECT_TRUE(log.contains("no camera")) << "a scene without a camera has no view to take";
  EXPECT_FALSE(renderScenePicture(f.scene(), 0, 50, view));
}

}  // namespace
}  // namespace bw::test

// The UI test scene drawn by the real renderer, headless: each text shows
// in its own rectangle (Chinese, Cyrillic and Latin lines).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/render/RenderFixture.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace bw::test {
namespace {

float distance(const Rgb& a, const Color& b) {
  return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b));
}

struct Label {
  const char* path;       // the Text object
  const char* backdrop;   // the box under it
};
constexpr Label kLabels[] = {{"Canvas/Panel/Caption/Text", "Canvas/Panel/Caption"},
                             {"Canvas/Panel/Cyrillic/Text", "Canvas/Panel/Cyrillic"},
                             {"Canvas/Panel/Latin/Text", "Canvas/Panel/Latin"}};

// Share of the text rectangle's pixels in the text's colour (closer to it
// than to the box's own colour).
float textShare(const Picture& pic, const UiRect& r, const Color& text, const Color& box) {
  int inText = 0, all = 0;
  for (int y = static_cast<int>(r.min.y) + 1; y < static_cast<int>(r.max.y) - 1; ++y)
    for (int x = static_cast<int>(r.min.x) + 1; x < static_cast<int>(r.max.x) - 1; ++x) {
      const Rgb c = pic.at(x, y);
      ++all;
      if (distance(c, text) < distance(c, box)) ++inText;
    }
  return all ? static_cast<float>(inText) / static_cast<float>(all) : 0;
}

void expectLabels(const Picture& pic, Scene& scene) {
  ASSERT_GT(pic.width, 0);
  for (const Label& l : kLabels) {
    GameObject* obj = scene.find(l.path);
    GameObject* box = scene.find(l.backdrop);
    ASSERT_TRUE(obj && box) << l.path;
    const Text* text = obj->getComponent<Text>();
    const UiRect r = obj->getComponent<RectTransform>()->screenRect();
    ASSERT_TRUE(text && r.width() > 10 && r.height() > 10) << l.path;
    const Color boxColor = box->getComponent<Graphic>()->color;
    const float share = textShare(pic, r, text->color, boxColor);
    // Strokes cover part of the rectangle: some of it, far from all.
    EXPECT_GT(share, 0.03f) << l.path << " shows no text";
    EXPECT_LT(share, 0.6f) << l.path;
    // Outside the rectangle, just below the box, no text colour.
    const UiRect outside{{r.min.x, box->getComponent<RectTransform>()->screenRect().min.y - 12},
                         {r.max.x, box->getComponent<RectTransform>()->screenRect().min.y - 4}};
    EXPECT_LT(textShare(pic, outside, text->color, boxColor), 0.01f) << l.path;
  }
}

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

// The real program: `brasswick --headless --scene UITest --frames 10
// --screenshot out.png`, with a scripted `click` on the slider.
class UiProgram : public ::testing::TestWithParam<bool> {};

TEST_P(UiProgram, DrawsTheUiTestSceneAndClicksReachItsElements) {
  namespace fs = std::filesystem;
  fs::path dir = renderTempDir() / (GetParam() ? "program-ui-gles" : "program-ui-gl");
  fs::create_directories(dir);
  fs::remove(dir / "out.png");
  fs::remove(dir / "dump.json");
  {
    std::ofstream script(dir / "script.txt");
    script << "wait 2\nclick Canvas/Panel/Slider\nwait 2\ndump dump.json\n";
  }
  const std::string cmd = "cd '" + dir.string() + "' && SDL_AUDIODRIVER=dummy '" + BRASSWICK_EXE +
                          "' --headless --scene UITest --frames 10 --screenshot out.png --prefs prefs.json"
                          " --script script.txt" + (GetParam() ? " --gles" : "") + " > run.txt 2>&1";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "see " << (dir / "run.txt");

  std::string error;
  auto tex = loadTextureFile((dir / "out.png").string(), "program-ui", &error);
  ASSERT_TRUE(tex) << error;
  Picture pic{tex->width(), tex->height(), tex->pixels()};

  // Where the scene puts its rectangles on a screen of the picture's size.
  EngineConfig c;
  c.loadTemplates = false;
  Engine engine(c);
  engine.input().setScreenSize({static_cast<float>(pic.width), static_cast<float>(pic.height)});
  engine.scenes().scanFolder(engine.config().assetDir + "/scenes");
  ASSERT_TRUE(engine.scenes().loadNow("UITest"));
  UiSystem ui;
  ui.layout(engine.scene());
  expectLabels(pic, engine.scene());

  // The click pressed the slider in its middle: half of 0..100.
  std::ifstream dumpFile(dir / "dump.json");
  ASSERT_TRUE(dumpFile.good());
  const json dump = json::parse(dumpFile, nullptr, false);
  ASSERT_FALSE(dump.is_discarded());
  bool found = false;
  for (const json& o : dump.at("objects"))
    if (o.value("path", "") == "Canvas/Panel/Slider")
      for (const json& comp : o.at("components"))
        if (comp.value("type", "") == "Slider") {
          found = true;
          EXPECT_NEAR(comp.at("fields").at("value").get<float>(), 50, 0.5);
        }
  EXPECT_TRUE(found);
}

INSTANTIATE_TEST_SUITE_P(Contexts, UiProgram, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "GLES3" : "GL33"; });

}  // namespace
}  // namespace bw::test

// Pictures of the HUD through the real program: the Sandbox map with the tool
// menu open, and the touch HUD with its stick and look pad.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "ProgramRun.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace bw::e2e {

namespace {

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // rows top to bottom
};

std::shared_ptr<Picture> shot(const std::filesystem::path& p) {
  int w = 0, h = 0, n = 0;
  uint8_t* data = stbi_load(p.c_str(), &w, &h, &n, 4);
  EXPECT_TRUE(data) << p;
  if (!data) return nullptr;
  auto pic = std::make_shared<Picture>();
  pic->width = w;
  pic->height = h;
  pic->rgba.assign(data, data + size_t(w) * h * 4);
  stbi_image_free(data);
  return pic;
}

// Distinct colours (quantised to 4 bits a channel) in a screen rectangle given
// as fractions of the picture, origin top left.
size_t coloursIn(const Picture& t, float x0, float y0, float x1, float y1) {
  std::vector<bool> seen(4096);
  size_t n = 0;
  for (int y = int(y0 * t.height); y < int(y1 * t.height); ++y)
    for (int x = int(x0 * t.width); x < int(x1 * t.width); ++x) {
      const uint8_t* p = &t.rgba[(size_t(y) * t.width + x) * 4];
      int key = (p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4);
      if (!seen[key]) seen[key] = true, ++n;
    }
  return n;
}

const char* kToSandbox =
    "wait 3\n"
    "click Canvas/MainPanel/Play\n"
    "wait 2\n"
    "click Canvas/MapsPanel/Sandbox\n"
    "wait 20\n";

}  // namespace

TEST(HudScreenshots, ToolMenuShowsTheCataloguePictures) {
  auto dir = workDir("shot-tools");
  RunResult r = runProgram(dir, std::string(kToSandbox) +
                                    "mouse move 0 -28\n"  // 4 degrees down
                                    "wait 10\n"
                                    "key press Q\n"
                                    "wait 5\n"
                                    "screenshot tools.png\n"
                                    "quit\n",
                           "--frames 400");
  ASSERT_EQ(r.status, 0) << r.log;
  auto t = shot(dir / "tools.png");
  ASSERT_TRUE(t);
  EXPECT_GE(t->width, 640);
  // The grid of pictures, upper left of the menu, is full of colour.
  EXPECT_GT(coloursIn(*t, 0.08f, 0.25f, 0.6f, 0.55f), 40u);
}

TEST(HudScreenshots, TouchModeShowsTheStickAndThePad) {
  auto dir = workDir("shot-touch");
  RunResult r = runProgram(dir, std::string(kToSandbox) +
                                    "dump touch.json\n"
                                    "screenshot touch.png\n"
                                    "quit\n",
                           "--mobile --frames 400");
  ASSERT_EQ(r.status, 0) << r.log;
  auto dump = readJson(dir / "touch.json");
  bool stick = false, hints = true;
  for (const auto& o : dump["objects"]) {
    if (o["path"] == "HUD/PlayPanel/TouchControls/Stick") stick = o["active"].get<bool>();
    if (o["path"] == "HUD/PlayPanel/KeyHints") hints = o["active"].get<bool>();
  }
  EXPECT_TRUE(stick);
  EXPECT_FALSE(hints);
  ASSERT_TRUE(shot(dir / "touch.png"));
}

}  // namespace bw::e2e

// Pictures of the HUD through the real program: the Sandbox map with the tool
// menu open, and the touch HUD with its stick and look pad.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "ProgramRun.h"

// stb_image itself comes with the engine, which this suite links.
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

namespace {

// Mean absolute difference of two pictures over a square of `half` pixels
// around a screen point (origin bottom left, as the UI gives it).
double differenceAround(const Picture& a, const Picture& b, double x, double y, int half) {
  double sum = 0;
  int n = 0;
  const int cx = int(x), cy = a.height - 1 - int(y);
  for (int py = std::max(0, cy - half); py < std::min(a.height, cy + half); ++py)
    for (int px = std::max(0, cx - half); px < std::min(a.width, cx + half); ++px)
      for (int c = 0; c < 3; ++c, ++n)
        sum += std::abs(int(a.rgba[(size_t(py) * a.width + px) * 4 + c]) -
                        int(b.rgba[(size_t(py) * b.width + px) * 4 + c]));
  return n ? sum / n : 0;
}

// Brightness (mean of the channels) of one pixel at a screen point.
double brightnessAt(const Picture& p, double x, double y) {
  const uint8_t* px = &p.rgba[(size_t(p.height - 1 - int(y)) * p.width + int(x)) * 4];
  return (px[0] + px[1] + px[2]) / 3.0;
}

const nlohmann::json& screenPoint(const nlohmann::json& dump, const std::string& path) {
  static const nlohmann::json kNone = nlohmann::json::array({-1, -1});
  const nlohmann::json* o = objectAt(dump, path);
  return o && o->contains("screen_point") ? (*o)["screen_point"] : kNone;
}

}  // namespace

// A block spawned below the view is grabbed (the fire button turns orange)
// and rotated (the rotate button turns blue); screenshots before the grab and
// while rotating, with the rotation's dump. Each run is a test of its own, so
// that no one test renders for long.
struct HoldingShots {
  nlohmann::json rotating;
  std::shared_ptr<Picture> idle, now;
};
HoldingShots holdAndRotate(const std::string& name, const std::string& extra) {
  const std::string script = std::string(kToSandbox) + extra +
                             "mouse move 0 -200\nwait 5\n"
                             "key press Q\nwait 3\n"
                             "click HUD/ToolMenu/Catalogue/Construction/Blocks/Grid/Picture-Block_1x1\nwait 2\n"
                             "key press Q\nwait 40\n"
                             "screenshot idle.png\n"
                             "mouse click Left\nwait 40\n"
                             "key press R\nwait 10\n"
                             "dump rotating.json\nscreenshot rotating.png\nquit\n";
  auto dir = workDir(name);
  RunResult r = runProgram(dir, script, "--frames 600");
  EXPECT_EQ(r.status, 0) << r.log;
  HoldingShots out;
  out.rotating = readJson(dir / "rotating.json");
  out.idle = shot(dir / "idle.png");
  out.now = shot(dir / "rotating.png");
  return out;
}

bool heldAndRotated(const nlohmann::json& rotating) {
  const nlohmann::json* panelObject = objectAt(rotating, "HUD/PlayPanel/ActionPanel");
  const nlohmann::json* panel = panelObject ? component(*panelObject, "RightPanel") : nullptr;
  return panel && (*panel)["fields"]["press"] == true && (*panel)["fields"]["rotate"] == true;
}

TEST(HudScreenshots, TheDesktopDrawsNoActionButtonsWhileHoldingOrRotating) {
  // On the desktop neither button is drawn, so their corners of the screen
  // look as before the grab.
  HoldingShots s = holdAndRotate("shot-undrawn", "");
  ASSERT_FALSE(s.rotating.is_discarded());
  ASSERT_TRUE(heldAndRotated(s.rotating)) << "the block is held and rotated";
  ASSERT_TRUE(s.idle && s.now);
  for (const char* button : {"HUD/PlayPanel/ActionPanel/Fire", "HUD/PlayPanel/ActionPanel/Rotate"}) {
    const nlohmann::json& at = screenPoint(s.rotating, button);
    ASSERT_GT(at[0].get<double>(), 0) << button;
    EXPECT_LT(differenceAround(*s.idle, *s.now, at[0], at[1], 40), 4.0) << button;
  }
}

TEST(HudScreenshots, ADrawnRotateButtonWouldShowItsTint) {
  // The same run with the rotate button drawn: the check above does see a button.
  HoldingShots s = holdAndRotate("shot-undrawn-control", "set HUD/PlayPanel/ActionPanel/Rotate Image.drawn true\n");
  ASSERT_FALSE(s.rotating.is_discarded());
  ASSERT_TRUE(heldAndRotated(s.rotating));
  ASSERT_TRUE(s.idle && s.now);
  const nlohmann::json& rotate = screenPoint(s.rotating, "HUD/PlayPanel/ActionPanel/Rotate");
  EXPECT_GT(differenceAround(*s.idle, *s.now, rotate[0], rotate[1], 40), 30.0) << "a drawn rotate button shows its blue";
}

// One menu a test, so that no one test renders for long.
struct HoverCase {
  const char* name;
  std::string toMenu;
  const char* button;
  // Pixels left of the label's centre that are still the button's colour:
  // the tool menu's mode buttons narrow to about 90 px when the row holds
  // many modes.
  double besideLabel = 55;
};
void PrintTo(const HoverCase& c, std::ostream* os) { *os << c.name; }
class MenuHover : public ::testing::TestWithParam<HoverCase> {};

TEST_P(MenuHover, ButtonsLightUpUnderTheMouse) {
  const HoverCase& c = GetParam();
  auto dir = workDir(std::string("shot-hover-") + c.name);
  RunResult look = runProgram(dir, c.toMenu + "dump menu.json\nquit\n", "--frames 400");
  ASSERT_EQ(look.status, 0) << look.log;
  nlohmann::json menu = readJson(dir / "menu.json");
  ASSERT_FALSE(menu.is_discarded());
  const nlohmann::json& at = screenPoint(menu, c.button);
  ASSERT_GT(at[0].get<double>(), 0);
  const double dx = at[0].get<double>() - menu["mouse_position"][0].get<double>();
  const double dy = at[1].get<double>() - menu["mouse_position"][1].get<double>();
  RunResult run = runProgram(dir,
                             c.toMenu + "screenshot away.png\nmouse move " + std::to_string(dx) + " " +
                                 std::to_string(dy) + "\nwait 3\nscreenshot over.png\nquit\n",
                             "--frames 400");
  ASSERT_EQ(run.status, 0) << run.log;
  auto away = shot(dir / "away.png"), over = shot(dir / "over.png");
  ASSERT_TRUE(away && over);
  // Beside the label, on the button's own colour.
  const double x = at[0].get<double>() - c.besideLabel, y = at[1].get<double>();
  EXPECT_GT(brightnessAt(*over, x, y), brightnessAt(*away, x, y) + 15) << "x " << x << " y " << y;
}

INSTANTIATE_TEST_SUITE_P(HudScreenshots, MenuHover,
                         ::testing::Values(HoverCase{"main", "wait 3\n", "Canvas/MainPanel/Play"},
                                           HoverCase{"pause", std::string(kToSandbox) + "key press Escape\nwait 3\n",
                                                     "HUD/PauseMenu/Box/Resume"},
                                           HoverCase{"tools", std::string(kToSandbox) + "key press Q\nwait 3\n",
                                                     "HUD/ToolMenu/Modes/Mode4", 40}),
                         [](const ::testing::TestParamInfo<HoverCase>& info) { return std::string(info.param.name); });

}  // namespace bw::e2e

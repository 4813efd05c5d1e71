// F12 through the real program: a picture of the view without the HUD, in
// the pictures folder the desktop names, and a note on screen.
#include <gtest/gtest.h>

#include <regex>

#include "ProgramRun.h"

#include <stb/stb_image.h>

namespace bw::e2e {

using json = nlohmann::json;

namespace {

struct Picture {
  int width = 0, height = 0;
  int r = -1, g = -1, b = -1;  // the middle pixel
  size_t colours = 0;          // distinct colours, 4 bits a channel
};

Picture look(const std::filesystem::path& png) {
  Picture p;
  int n = 0;
  uint8_t* data = stbi_load(png.c_str(), &p.width, &p.height, &n, 3);
  if (!data) return p;
  const size_t at = (size_t(p.height / 2) * p.width + p.width / 2) * 3;
  p.r = data[at], p.g = data[at + 1], p.b = data[at + 2];
  std::vector<bool> seen(4096);
  for (size_t i = 0; i < size_t(p.width) * p.height * 3; i += 3) {
    const int key = (data[i] >> 4) << 8 | (data[i + 1] >> 4) << 4 | data[i + 2] >> 4;
    if (!seen[key]) seen[key] = true, ++p.colours;
  }
  stbi_image_free(data);
  return p;
}

std::vector<std::filesystem::path> picturesIn(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

TEST(ScreenshotKey, F12KeepsTheViewWithoutTheHudInTheDesktopsPicturesFolder) {
  auto dir = workDir("screenshot-key");
  std::filesystem::create_directories(dir / "home" / "config");
  // The desktop's own folder names, as xdg-user-dirs writes them.
  std::ofstream(dir / "home" / "config" / "user-dirs.dirs")
      << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  const std::string env = "HOME='" + (dir / "home").string() + "' XDG_CONFIG_HOME='" + (dir / "home" / "config").string() +
                          "' XDG_PICTURES_DIR=";
  // The tool menu covers the middle of the screen; the picture must not show it.
  RunResult run = runProgram(dir,
                             "wait 20\nkey press Q\nwait 3\nkey press F12\nwait 2\ndump shown.json\n"
                             "key press F12\nwait 240\ndump later.json\nquit\n",
                             "--scene Sandbox --frames 400", env);
  ASSERT_EQ(run.status, 0) << run.log;

  const auto pictures = picturesIn(dir / "home" / "Bilder");
  ASSERT_EQ(pictures.size(), 2u) << run.log;
  const std::regex named(R"(Brasswick \d{4}-\d\d-\d\d \d\d-\d\d-\d\d( \(2\))?\.png)");
  for (const auto& p : pictures) EXPECT_TRUE(std::regex_match(p.filename().string(), named)) << p;
  // The first one taken, as the log has it (a second one of the same second is "… (2).png").
  std::smatch m;
  const std::string folder = (dir / "home" / "Bilder").string();
  ASSERT_TRUE(std::regex_search(run.log, m, std::regex("screenshot written: (" + folder + "/[^\n]*)"))) << run.log;
  const std::filesystem::path first = m[1].str();

  const Picture view = look(first);
  EXPECT_EQ(view.width, 1280);
  EXPECT_EQ(view.height, 720);
  EXPECT_GT(view.colours, 20u) << "a drawn view, not a blank picture";
  // The menu's panel is #141a22 where it is open; the view there is sky or ground.
  EXPECT_GT(std::abs(view.r - 0x14) + std::abs(view.g - 0x1a) + std::abs(view.b - 0x22), 60)
      << "the picture shows the tool menu: " << view.r << " " << view.g << " " << view.b;
  json menu = readJson(dir / "shown.json");
  ASSERT_FALSE(menu.is_discarded());
  EXPECT_TRUE(activeAt(menu, "HUD/ToolMenu")) << "the menu was open when the picture was taken";

  json shown = std::move(menu), later = readJson(dir / "later.json");
  ASSERT_FALSE(shown.is_discarded() || later.is_discarded());
  EXPECT_TRUE(activeAt(shown, "HUD/ScreenshotNote"));
  EXPECT_EQ(textAt(shown, "HUD/ScreenshotNote"), "Screenshot saved: " + first.filename().string());
  EXPECT_FALSE(activeAt(later, "HUD/ScreenshotNote")) << "the note goes after a few seconds";
}

}  // namespace bw::e2e

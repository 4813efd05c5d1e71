// The real program on the UI test scene: `brasswick --headless --scene UITest
// --frames 10 --screenshot out.png`, with a scripted `click` on the slider.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/render/RenderFixture.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiTestLabels.h"

namespace bw::test {
namespace {

// Runs the built program through the shell and checks both of its results: the screenshot, against
// the same scene loaded and laid out in this process at the picture's size, and the JSON dump, for
// the value the scripted click left in the slider. The parameter chooses between the two graphics
// contexts and gives each a directory of its own.
class UiProgram : public ::testing::TestWithParam<bool> {};

TEST_P(UiProgram, DrawsTheUiTestSceneAndClicksReachItsElements) {
  namespace fs = std::filesystem;
  fs::path dir = renderTempDir() / (GetParam() ? "program-ui-gles" : "program-ui-gl");
  fs::create_directories(dir);
  // The directory may still hold results from an earlier run; they are deleted first, or a program
  // that wrote nothing could be judged by them.
  fs::remove(dir / "out.png");
  fs::remove(dir / "dump.json");
  {
    // The inner scope closes the file, so the script is flushed before the program reads it.
    std::ofstream script(dir / "script.txt");
    script << "wait 2\nclick Canvas/Panel/Slider\nwait 2\ndump dump.json\n";
  }
  const std::string cmd = "cd '" + dir.string() + "' && SDL_AUDIODRIVER=dummy '" + BRASSWICK_EXE +
                          "' --headless --scene UITest --frames 10 --screenshot out.png --prefs prefs.json"
                          " --script script.txt" + (GetParam() ? " --gles" : "") + " > run.txt 2>&1";
  const int status = std::system(cmd.c_str());
  // std::system returns a wait status here; the exit code means something only after a normal
  // exit.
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
  // Must be set before the layout below, which places the elements for this size.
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

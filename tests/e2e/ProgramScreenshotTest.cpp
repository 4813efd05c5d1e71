// The real program, headless: `brasswick --headless --scene RenderTest
// --frames 30 --screenshot out.png` on both contexts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/render/RenderFixture.h"
#include "engine/render/RenderTestLook.h"

namespace bw::test {
namespace {

// The parameter is true for the GLES context, which adds --gles to the command line.
class ProgramScreenshot : public ::testing::TestWithParam<bool> {};

TEST_P(ProgramScreenshot, HeadlessRunWritesTheLitShadowedBox) {
  namespace fs = std::filesystem;
  // Each context gets its own folder, so the two instances can't overwrite each other's picture
  // and preferences.
  fs::path dir = renderTempDir() / (GetParam() ? "program-gles" : "program-gl");
  fs::create_directories(dir);
  fs::path shot = dir / "out.png";
  // A picture left by an earlier run would let the existence check pass even if this run wrote
  // nothing.
  fs::remove(shot);
  std::string cmd = "cd '" + dir.string() + "' && SDL_AUDIODRIVER=dummy '" + BRASSWICK_EXE +
                    "' --headless --scene RenderTest --frames 30 --screenshot out.png --prefs prefs.json" +
                    (GetParam() ? " --gles" : "") + " > run.txt 2>&1";
  int status = std::system(cmd.c_str());
  // system() returns a raw wait status; the exit code can be read from it only after a normal
  // exit.
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "see " << (dir / "run.txt");
  ASSERT_TRUE(fs::exists(shot));

  std::string error;
  auto tex = loadTextureFile(shot.string(), "out", &error);
  ASSERT_TRUE(tex) << error;
  Picture pic{tex->width(), tex->height(), tex->pixels()};

  // The scene's own camera, read from the same scene file.
  EngineConfig c;
  // This engine draws nothing here; it only supplies the camera the picture is checked against, so
  // the templates are skipped.
  c.loadTemplates = false;
  Engine engine(c);
  engine.scenes().scanFolder(engine.config().assetDir + "/scenes");
  ASSERT_TRUE(engine.scenes().loadNow("RenderTest"));
  Camera* cam = Camera::current(engine.scene());
  ASSERT_NE(cam, nullptr);
  expectRenderTestLook(pic, *cam);
}

INSTANTIATE_TEST_SUITE_P(Contexts, ProgramScreenshot, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "GLES3" : "GL33"; });

}  // namespace
}  // namespace bw::test

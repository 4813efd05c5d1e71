// The paint and material tools through the real program on Sandbox: a block
// painted blue and made bouncy by the tool gun (Y, modes 16 and 17, the
// panel's choice, the left button), read back from the dump and the save,
// then each change taken back with Z.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ProgramRun.h"

namespace bw::e2e {
namespace {

using nlohmann::json;

// Paint goes on first and material second, so the two presses of Z must undo them in the opposite
// order. A dump after each press shows one change going at a time.
TEST(PaintAndMaterialOnSandbox, AShotPaintsABlockAnotherMakesItBouncyBothSavedAndTakenBack) {
  auto dir = workDir("paint-material");
  // One aim serves both shots, since nothing moves the view or the block between them. The tool
  // mode and the choice are set by calls, but the shots and the undo go through the real button
  // and key.
  const std::string script = "wait 30\n"
                             "call Services GameManager.Buld Block_1x1\n"  // at (0, 0.5, 3)
                             "wait 90\n"
                             "key press Y\n"
                             "wait 3\n"
                             "call Services GUIManager.SetToolMode 16\n"
                             "call Services Parameter.SetPaintColour 8\n" +  // blue
                             look(11.3, 0) +                                // the box's top
                             "mouse click Left\n"
                             "wait 5\n"
                             "call Services GUIManager.SetToolMode 17\n"
                             "call Services Parameter.SetSurfaceMaterial 4\n"  // bouncy
                             "wait 2\n"
                             "mouse click Left\n"
                             "wait 5\n"
                             "dump done.json\n"
                             "call SaveAndLoad SaveAndLoad.Save painted\n"
                             "wait 2\n"
                             "key press Z\n"
                             "wait 3\n"
                             "dump material_back.json\n"
                             "key press Z\n"
                             "wait 3\n"
                             "dump paint_back.json\n"
                             "quit\n";
  RunResult run = runProgram(dir, script, "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  EXPECT_NE(run.log.find("Paint Block_1x1 Blue"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("Material Block_1x1 Bouncy"), std::string::npos);

  const json done = readJson(dir / "done.json");
  ASSERT_FALSE(done.is_discarded());
  const json& surface = fieldsAt(done, "Block_1x1", "Surface");
  ASSERT_FALSE(surface.empty()) << "the block carries its paint and material";
  EXPECT_EQ(surface["material"], "Bouncy");
  // Blue of the palette: 40, 90, 210.
  EXPECT_NEAR(surface["paint"][0].get<double>(), 40 / 255.0, 1e-3);
  // 90 / 255 is about 0.353. The tolerance of 0.001 is finer than one byte step, 1 / 255 or about
  // 0.004, so even a neighbouring shade fails.
  EXPECT_NEAR(surface["paint"][1].get<double>(), 90 / 255.0, 1e-3);
  EXPECT_NEAR(surface["paint"][2].get<double>(), 210 / 255.0, 1e-3);
  const json& body = fieldsAt(done, "Block_1x1/Body", "MeshRenderer");
  ASSERT_FALSE(body.empty());
  // Surface only records the choice; this reads the colour the renderer holds, which has to follow
  // it.
  EXPECT_NEAR(body["color"][2].get<double>(), 210 / 255.0, 1e-3) << "the block's model shows the paint";

  const std::string saved = readFile(dir / "Assets/SavePc/painted.xml");
  // The save writes the colour as hexadecimal bytes: 40 is 28, 90 is 5A and 210 is D2.
  EXPECT_NE(saved.find("Paint=\"285AD2\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("Material=\"Bouncy\""), std::string::npos) << saved;

  const json materialBack = readJson(dir / "material_back.json");
  const json& s1 = fieldsAt(materialBack, "Block_1x1", "Surface");
  ASSERT_FALSE(s1.empty());
  EXPECT_EQ(s1["material"], "") << "the first Z takes the material back";
  EXPECT_NEAR(s1["paint"][2].get<double>(), 210 / 255.0, 1e-3) << "and leaves the paint";
  const json paintBack = readJson(dir / "paint_back.json");
  const json& s2 = fieldsAt(paintBack, "Block_1x1", "Surface");
  // Unpainted may show in two ways, as no Surface fields or as a paint whose fourth number is
  // zero. The empty case is tested first so that the index is not read from nothing.
  EXPECT_TRUE(s2.empty() || s2["paint"][3].get<double>() == 0) << "the second Z takes the paint back";
  // Spawning the block came before both changes, so a Z that took back more than one step would
  // remove it.
  EXPECT_NE(objectAt(paintBack, "Block_1x1"), nullptr) << "the block itself stays";
  const json& bodyBack = fieldsAt(paintBack, "Block_1x1/Body", "MeshRenderer");
  ASSERT_FALSE(bodyBack.empty());
  // The test never records the original colour, so it only asks that blue has moved clearly away
  // from the paint's 0.824.
  EXPECT_GT(std::abs(bodyBack["color"][2].get<double>() - 210 / 255.0), 0.05) << "its model has its old colour again";
}

// A metal block thrown 3 m up lands with a knock of its own; lying there
// afterwards it stays silent.
TEST(PaintAndMaterialOnSandbox, AMetalBlockKnocksWhenItLandsAndNotWhileItLies) {
  auto dir = workDir("knock");
  // The three dumps bracket the fall: at rest before the throw, after the landing, and after a
  // further 180 with no input. A start at 8 m/s rises 8 * 8 / (2 * 9.81), about 3.26 m.
  const std::string script = "wait 30\n"
                             "call Services GameManager.Buld Block_1x1\n"
                             "wait 90\n"
                             "key press Y\n"
                             "wait 3\n"
                             "call Services GUIManager.SetToolMode 17\n"
                             "call Services Parameter.SetSurfaceMaterial 1\n" +  // metal
                             look(11.3, 0) +
                             "mouse click Left\n"
                             "wait 30\n"
                             "dump lying.json\n"
                             "set Block_1x1 Rigidbody.velocity [0, 8, 0]\n"  // up about 3.3 m
                             "wait 120\n"
                             "dump landed.json\n"
                             "wait 180\n"
                             "dump later.json\n"
                             "quit\n";
  RunResult run = runProgram(dir, script, "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;
  // Gives -1 when the block has no Surface fields, so a shot that missed can't pass for a block
  // with zero knocks.
  auto knocksIn = [&](const char* name) {
    const json d = readJson(dir / name);
    const json& s = fieldsAt(d, "Block_1x1", "Surface");
    return s.empty() ? -1 : s["knocks"].get<int>();
  };
  EXPECT_EQ(knocksIn("lying.json"), 0) << "resting on the ground makes no sound";
  const json landed = readJson(dir / "landed.json");
  const json& surface = fieldsAt(landed, "Block_1x1", "Surface");
  ASSERT_FALSE(surface.empty());
  EXPECT_EQ(surface["material"], "Metal");
  // At least one, not exactly one, because a bounce may knock again.
  EXPECT_GE(surface["knocks"].get<int>(), 1);
  // A fall back to the starting height returns about the launch speed of 8 m/s, and the bounds of
  // 6 and 9 leave room around it.
  EXPECT_GT(surface["last_knock_speed"].get<double>(), 6.0) << "it came down at about 8 m/s";
  EXPECT_LT(surface["last_knock_speed"].get<double>(), 9.0);
  const json& sound = fieldsAt(landed, "Block_1x1", "AudioSource");
  ASSERT_FALSE(sound.empty()) << "the knock's own sound source";
  EXPECT_EQ(sound["clip"], "ImpactMetal");
  // Compared with the count after the landing rather than a fixed number, so any bounces before
  // that dump don't matter.
  EXPECT_EQ(knocksIn("later.json"), surface["knocks"].get<int>()) << "lying there again, it is silent";
}

}  // namespace
}  // namespace bw::e2e

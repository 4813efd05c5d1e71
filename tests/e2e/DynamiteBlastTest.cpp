// A charge of dynamite going off among catalogue objects on Sandbox, through
// the real program: each body is thrown once, however many boxes it is
// made of.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "ProgramRun.h"

namespace bw::e2e {
namespace {

using nlohmann::json;

// A chair (two colliders on its body) and a shelf (seven) thrown by the
// same charge as a block of the same mass, at about the same distance: each
// takes about the block's speed, not two or seven times it.
TEST(DynamiteBlast, EachBodyIsThrownOnceHoweverManyCollidersItHas) {
  auto dir = workDir("dynamite-blast");
  std::filesystem::create_directories(dir / "Assets/SavePc");
  // Made as a save, so that all three weigh the same 20 kg and stand 2.5 m
  // from the charge, 20 m ahead of the player.
  auto root = [](const char* name, double x, double z) {
    return std::string("  <") + name + " Px=\"" + std::to_string(x) + "\" Py=\"0.05\" Pz=\"" + std::to_string(z) +
           "\" Rx=\"0\" Ry=\"0\" Rz=\"0\" Vx=\"0\" Vy=\"0\" Vz=\"0\" Mass=\"20\" Gravity=\"True\" Kinematic=\"False\" />\n";
  };
  std::ofstream(dir / "Assets/SavePc/x.xml")
      << "<Sandbox>\n" + root("Block_1x1", 2.5, 20) + root("Chair", -2.5, 20) + root("Shelf", 0, 22.5) +
             "  <Dynamite Px=\"0\" Py=\"0.3\" Pz=\"20\" Rx=\"0\" Ry=\"0\" Rz=\"0\" Vx=\"0\" Vy=\"0\" Vz=\"0\" Mass=\"3\" "
             "Gravity=\"True\" Kinematic=\"False\" Button=\"0\" Time=\"0.1\" />\n</Sandbox>\n";
  std::ofstream(dir / "prefs.json") << R"({"Level": "x.xml"})";
  std::string script = "wait 60\nkey press 0\n";
  for (int i = 0; i < 16; ++i) script += "wait 1\ndump d" + std::to_string(i) + ".json\n";
  RunResult run = runProgram(dir, script + "quit\n", "--scene Sandbox");
  ASSERT_EQ(run.status, 0) << run.log;

  // The fastest each went in the frames after the blast.
  std::map<std::string, double> fastest;
  bool blasted = false;
  for (int i = 0; i < 16; ++i) {
    json d = readJson(dir / ("d" + std::to_string(i) + ".json"));
    ASSERT_FALSE(d.is_discarded());
    blasted = blasted || objectAt(d, "Dynamite") == nullptr;
    for (const char* name : {"Block_1x1", "Chair", "Shelf"}) {
      const json* o = objectAt(d, name);
      ASSERT_NE(o, nullptr) << name;
      const json& v = (*component(*o, "Rigidbody"))["fields"]["velocity"];
      const double speed = std::hypot(v[0].get<double>(), v[1].get<double>(), v[2].get<double>());
      fastest[name] = std::max(fastest[name], speed);
    }
  }
  ASSERT_TRUE(blasted) << run.log;
  const double block = fastest["Block_1x1"];
  ASSERT_GT(block, 1.0) << "the block was thrown";
  for (const char* name : {"Chair", "Shelf"})
    EXPECT_NEAR(fastest[name] / block, 1.0, 0.35) << name << " at " << fastest[name] << " m/s, the block at " << block;
}

}  // namespace
}  // namespace bw::e2e

// Every shader, with the header the renderer puts in front of it, must be
// valid GLSL 3.30 (desktop) and GLSL ES 3.00 (Android, --gles).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Dialect {
  const char* name;
  const char* header;
};

const Dialect kDialects[] = {
    {"glsl330", "#version 330 core\n#define BW_GLES 0\n"},
    {"es300", "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n"
              "#define BW_GLES 1\n"},
};

TEST(ShaderValidation, EveryShaderIsValidGlsl330AndEs300) {
  ASSERT_EQ(std::system("glslangValidator --version > /dev/null 2>&1"), 0) << "glslangValidator is not installed";
  fs::path folder = fs::path(BRASSWICK_SOURCE_DIR) / "assets" / "shaders";
  fs::path out = bw::test::testTempDir("shaders");
  std::vector<std::string> stages;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::string ext = entry.path().extension().string();
    if (ext != ".vert" && ext != ".frag") continue;
    stages.push_back(entry.path().filename().string());
    for (const Dialect& d : kDialects) {
      fs::path file = out / (entry.path().stem().string() + "-" + d.name + ext);
      std::ofstream(file) << d.header << readAll(entry.path());
      fs::path log = out / (file.filename().string() + ".log");
      std::string cmd = "glslangValidator '" + file.string() + "' > '" + log.string() + "' 2>&1";
      EXPECT_EQ(std::system(cmd.c_str()), 0) << entry.path().filename() << " as " << d.name << ":\n" << readAll(log);
    }
  }
  // The renderer needs these stages: five programs, and the plain overlay
  // program that shares ui.vert.
  for (const char* name : {"mesh", "shadow", "sky", "billboard", "ui"})
    for (const char* ext : {".vert", ".frag"})
      EXPECT_NE(std::find(stages.begin(), stages.end(), std::string(name) + ext), stages.end()) << name << ext;
  EXPECT_NE(std::find(stages.begin(), stages.end(), "ui_plain.frag"), stages.end());
}

TEST(ShaderValidation, ValidatorRejectsDesktopOnlyConstructsInEs) {
  // An implicit int-to-float conversion passes GLSL 3.30 but not ES 3.00:
  // the check above would catch a shader written only for the desktop.
  fs::path file = bw::test::testTempDir("shader-probe") / "probe.frag";
  std::ofstream(file) << kDialects[1].header << "out vec4 c;\nvoid main() { float x = 1; c = vec4(x); }\n";
  std::string cmd = "glslangValidator '" + file.string() + "' > /dev/null 2>&1";
  EXPECT_NE(std::system(cmd.c_str()), 0);
}

}  // namespace

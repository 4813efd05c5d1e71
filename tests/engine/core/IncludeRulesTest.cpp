// The engine's folders form layers: the scene, physics, the renderer, the
// UI, particles, animation and audio sit below the app (the engine that runs
// them) and never reach up into it; physics does not depend on the renderer,
// and the renderer draws the lists it is handed without knowing the UI or
// the particles that fill them. This reads the source tree and
// lists every #include that breaks a rule.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct IncludeRule {
  std::string from;  // folder under src/engine whose files are checked
  std::string to;    // folder under src/engine they may not include
};

const std::vector<IncludeRule> kRules = {
    {"scene", "app"},   {"physics", "app"},    {"render", "app"},
    {"physics", "render"}, {"core", "app"},     {"core", "render"},
    {"anim", "app"},    {"audio", "app"},      {"fx", "app"},
    {"ui", "app"},      {"render", "ui"},      {"render", "fx"},
};

// The folder under engine/ that an #include line names ("" for any other line).
std::string includedEngineFolder(const std::string& line) {
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos || line[i] != '#') return "";
  i = line.find_first_not_of(" \t", i + 1);
  if (i == std::string::npos || line.compare(i, 7, "include") != 0) return "";
  size_t open = line.find_first_of("\"<", i + 7);
  if (open == std::string::npos) return "";
  const std::string prefix = "engine/";
  if (line.compare(open + 1, prefix.size(), prefix) != 0) return "";
  size_t start = open + 1 + prefix.size();
  size_t slash = line.find('/', start);
  return slash == std::string::npos ? "" : line.substr(start, slash - start);
}

// "name:line: text" for every line of `text` that includes from engine/`to`.
std::vector<std::string> offendingLines(const std::string& name, std::istream& text, const std::string& to) {
  std::vector<std::string> found;
  std::string line;
  for (int number = 1; std::getline(text, line); ++number)
    if (includedEngineFolder(line) == to) found.push_back(name + ":" + std::to_string(number) + ": " + line);
  return found;
}

TEST(IncludeRules, TheScannerFindsEveryForbiddenInclude) {
  struct Case {
    const char* line;
    const char* folder;
  };
  const Case cases[] = {
      {"#include \"engine/app/Engine.h\"", "app"},
      {"  #  include \"engine/app/Engine.h\"", "app"},
      {"#include <engine/render/Mesh.h>", "render"},
      {"#include \"engine/physics/Rigidbody.h\"", "physics"},
      {"// #include is how a header is pulled in", ""},
      {"#include <vector>", ""},
      {"#include \"app/Engine.h\"", ""},
      {"#pragma once", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(includedEngineFolder(c.line), c.folder) << c.line;

  std::istringstream source(
      "#pragma once\n"
      "#include \"engine/scene/Scene.h\"\n"
      "#include \"engine/app/Engine.h\"\n"
      "int x;\n"
      "#include \"engine/app/SceneDump.h\"\n");
  std::vector<std::string> found = offendingLines("Sample.cpp", source, "app");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0], "Sample.cpp:3: #include \"engine/app/Engine.h\"");
  EXPECT_EQ(found[1], "Sample.cpp:5: #include \"engine/app/SceneDump.h\"");
}

TEST(IncludeRules, NoEngineLayerIncludesOneAboveIt) {
  const fs::path engine = fs::path(BRASSWICK_SOURCE_DIR) / "src" / "engine";
  std::vector<std::string> offending;
  for (const IncludeRule& rule : kRules) {
    const fs::path folder = engine / rule.from;
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    int files = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
      const fs::path& path = entry.path();
      if (!entry.is_regular_file() || (path.extension() != ".h" && path.extension() != ".cpp")) continue;
      ++files;
      std::ifstream in(path);
      ASSERT_TRUE(in) << path;
      for (std::string& line : offendingLines(fs::relative(path, engine).string(), in, rule.to))
        offending.push_back(rule.from + " may not include " + rule.to + ": " + line);
    }
    EXPECT_GT(files, 0) << "no sources under " << folder;
  }
  std::string report;
  for (const std::string& line : offending) report += "\n  " + line;
  EXPECT_TRUE(offending.empty()) << offending.size() << " include(s) run up:" << report;
}

}  // namespace

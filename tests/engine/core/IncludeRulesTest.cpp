// The source tree's layers, read from every #include in src/.
//
// The engine's folders form layers: the scene, physics, the renderer, the
// UI, particles, animation and audio sit below the app (the engine that runs
// them) and never reach up into it; physics does not depend on the renderer,
// and the renderer draws the lists it is handed without knowing the UI or
// the particles that fill them. No engine file includes a game header.
//
// The game's folders form one order, from the object model at the bottom to
// the menus at the top (the README's layout section writes it down): a game
// folder includes the engine, itself and folders below it, nothing else of
// src/. An order with no include running up has no include cycle.
//
// This lists every #include that breaks a rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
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

// The game's folders under src/, bottom to top.
const std::vector<std::string> kGameOrder = {
    "objects", "services", "widgets",  "input",    "player",  "settings", "contraptions", "mechanisms", "undo", "tools",
    "camera",  "persistence", "flow",  "vehicles", "walkers", "hazards",  "hud",          "menus",
};

// Folders of src/ that are not game layers: the engine below them all, and
// the desktop program above them all (it may include anything).
const std::set<std::string> kNotLayers = {"engine", "app"};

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

// The folder of src/ that an #include line of the file `file` (a path under
// src/, "hud/GUIManager.cpp") reaches: the first folder of its path, with
// "./" and "../" taken from the file's own folder, or the file's own folder
// for a quoted name without a folder. "" for a line that includes nothing or
// names a header of no folder of src/ (<vector>, <nlohmann/json.hpp>).
std::string includedSourceFolder(const std::string& file, const std::string& line,
                                 const std::set<std::string>& sourceFolders) {
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos || line[i] != '#') return "";
  i = line.find_first_not_of(" \t", i + 1);
  if (i == std::string::npos || line.compare(i, 7, "include") != 0) return "";
  const size_t open = line.find_first_of("\"<", i + 7);
  if (open == std::string::npos) return "";
  const size_t close = line.find(line[open] == '"' ? '"' : '>', open + 1);
  if (close == std::string::npos) return "";
  fs::path path(line.substr(open + 1, close - open - 1));
  const bool quoted = line[open] == '"';
  const std::string first = path.begin() == path.end() ? "" : path.begin()->string();
  if (quoted && (first == "." || first == ".." || !path.has_parent_path()))
    path = (fs::path(file).parent_path() / path).lexically_normal();
  const std::string folder = path.begin() == path.end() ? "" : path.begin()->string();
  return sourceFolders.count(folder) ? folder : "";
}

// Every include of `text` (the file `file`, a path under src/) that breaks
// the layers, as "file:line: text (why)". `sourceFolders` are the folders
// of src/.
std::vector<std::string> layerBreaks(const std::string& file, std::istream& text,
                                     const std::set<std::string>& sourceFolders) {
  const std::string own = fs::path(file).begin()->string();
  const auto rank = [](const std::string& folder) {
    return std::find(kGameOrder.begin(), kGameOrder.end(), folder) - kGameOrder.begin();
  };
  const bool ownIsLayer = rank(own) < static_cast<long>(kGameOrder.size());
  std::vector<std::string> found;
  std::string line;
  for (int number = 1; std::getline(text, line); ++number) {
    const std::string to = includedSourceFolder(file, line, sourceFolders);
    if (to.empty() || to == own) continue;
    std::string why;
    if (own == "engine")
      why = "the engine includes the game's " + to;
    else if (!ownIsLayer || to == "engine")
      continue;  // the program includes anything; every game folder includes the engine
    else if (rank(to) >= static_cast<long>(kGameOrder.size()))
      why = own + " includes " + to + ", which is not in the game's order";
    else if (rank(to) > rank(own))
      why = own + " includes " + to + ", which is above it";
    else
      continue;
    found.push_back(file + ":" + std::to_string(number) + ": " + line + " (" + why + ")");
  }
  return found;
}

std::set<std::string> sourceFoldersOf(const fs::path& src) {
  std::set<std::string> folders;
  for (const fs::directory_entry& entry : fs::directory_iterator(src))
    if (entry.is_directory()) folders.insert(entry.path().filename().string());
  return folders;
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

// Planted files, run through the same checker as the tree: what each must
// report, in order.
TEST(IncludeRules, TheLayerCheckerReportsEveryPlantedBreak) {
  const std::set<std::string> folders = {"engine", "app", "objects", "undo", "tools", "hud", "menus", "keypad"};
  struct Planted {
    const char* file;
    const char* text;
    std::vector<std::string> reports;
  };
  const Planted planted[] = {
      {"objects/Planted.cpp",
       "#include \"objects/Planted.h\"\n"
       "#include \"engine/scene/Scene.h\"\n"
       "#include <vector>\n"
       "#include \"undo/BackManager.h\"\n",
       {"objects/Planted.cpp:4: #include \"undo/BackManager.h\" (objects includes undo, which is above it)"}},
      // Both halves of a cycle: the one that runs up is reported.
      {"tools/Planted.cpp", "#include \"undo/BackManager.h\"\n", {}},
      {"undo/Planted.cpp",
       "#include \"tools/GraviPushka.h\"\n",
       {"undo/Planted.cpp:1: #include \"tools/GraviPushka.h\" (undo includes tools, which is above it)"}},
      {"hud/Planted.h",
       "#pragma once\n"
       "  #  include \"../menus/MainMenuManager.h\"\n"
       "#include \"keypad/Keypad.h\"\n"
       "#include \"app/Program.h\"\n"
       "#include \"Planted2.h\"\n"
       "// #include \"menus/SavesList.h\"\n",
       {"hud/Planted.h:2:   #  include \"../menus/MainMenuManager.h\" (hud includes menus, which is above it)",
        "hud/Planted.h:3: #include \"keypad/Keypad.h\" (hud includes keypad, which is not in the game's order)",
        "hud/Planted.h:4: #include \"app/Program.h\" (hud includes app, which is not in the game's order)"}},
      {"engine/scene/Planted.cpp",
       "#include \"engine/app/Engine.h\"\n"
       "#include \"Scene.h\"\n"
       "#include \"hud/GUIManager.h\"\n"
       "#include <objects/ObjectModel.h>\n"
       "#include \"../../tools/ToolGun.h\"\n",
       {"engine/scene/Planted.cpp:3: #include \"hud/GUIManager.h\" (the engine includes the game's hud)",
        "engine/scene/Planted.cpp:4: #include <objects/ObjectModel.h> (the engine includes the game's objects)",
        "engine/scene/Planted.cpp:5: #include \"../../tools/ToolGun.h\" (the engine includes the game's tools)"}},
      {"menus/Planted.cpp",
       "#include \"hud/GUIManager.h\"\n#include \"objects/ObjectModel.h\"\n#include <nlohmann/json.hpp>\n",
       {}},
      {"app/main.cpp", "#include \"menus/MainMenuManager.h\"\n#include \"objects/ObjectModel.h\"\n", {}},
  };
  for (const Planted& p : planted) {
    std::istringstream text(p.text);
    EXPECT_EQ(layerBreaks(p.file, text, folders), p.reports) << p.file;
  }
}

TEST(IncludeRules, EveryGameFolderIsInTheOrderAndIncludesOnlyFoldersBelowIt) {
  const fs::path src = fs::path(BRASSWICK_SOURCE_DIR) / "src";
  const std::set<std::string> folders = sourceFoldersOf(src);
  for (const std::string& folder : folders) {
    const bool placed =
        kNotLayers.count(folder) || std::find(kGameOrder.begin(), kGameOrder.end(), folder) != kGameOrder.end();
    EXPECT_TRUE(placed) << "src/" << folder << " is not in the game's order";
  }
  for (const std::string& layer : kGameOrder) EXPECT_TRUE(folders.count(layer)) << "no folder src/" << layer;

  std::vector<std::string> breaks;
  int files = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src)) {
    const fs::path& path = entry.path();
    if (!entry.is_regular_file() || (path.extension() != ".h" && path.extension() != ".cpp")) continue;
    ++files;
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    for (std::string& line : layerBreaks(fs::relative(path, src).generic_string(), in, folders))
      breaks.push_back(std::move(line));
  }
  EXPECT_GT(files, 100) << "too few sources under " << src;
  std::string report;
  for (const std::string& line : breaks) report += "\n  " + line;
  EXPECT_TRUE(breaks.empty()) << breaks.size() << " include(s) break the layers:" << report;
}

// The README's layout section lists the game's folders bottom to top, one
// line each ("- `src/objects`: ..."): the same order as here.
TEST(IncludeRules, TheReadmeListsTheSameGameOrder) {
  std::ifstream in(fs::path(BRASSWICK_SOURCE_DIR) / "README.md");
  ASSERT_TRUE(in);
  std::vector<std::string> listed;
  bool inLayout = false;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) inLayout = line == "## Layout";
    const std::string mark = "- `src/";
    if (!inLayout || line.rfind(mark, 0) != 0) continue;
    const size_t end = line.find('`', mark.size());
    if (end != std::string::npos) listed.push_back(line.substr(mark.size(), end - mark.size()));
  }
  EXPECT_EQ(listed, kGameOrder);
}

}  // namespace

namespace {

std::set<std::string> subfolders(const fs::path& dir) {
  std::set<std::string> folders;
  if (fs::is_directory(dir))
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
      if (entry.is_directory()) folders.insert(entry.path().filename().string());
  return folders;
}

// tests/ mirrors src/: tests/game/<folder> for the game's folders (each has
// one), tests/engine/<folder> for the engine's; no test folder without its
// source folder.
TEST(SourceLayout, TestFoldersMirrorTheSourceFolders) {
  const fs::path root(BRASSWICK_SOURCE_DIR);
  const std::set<std::string> engine = subfolders(root / "src" / "engine");
  const std::set<std::string> gameTests = subfolders(root / "tests" / "game");
  ASSERT_FALSE(engine.empty());
  for (const std::string& folder : subfolders(root / "tests" / "engine"))
    EXPECT_TRUE(engine.count(folder)) << "tests/engine/" << folder << " has no src/engine/" << folder;
  for (const std::string& folder : gameTests)
    EXPECT_TRUE(std::find(kGameOrder.begin(), kGameOrder.end(), folder) != kGameOrder.end())
        << "tests/game/" << folder << " is no game folder of src/";
  for (const std::string& layer : kGameOrder) EXPECT_TRUE(gameTests.count(layer)) << "no tests/game/" << layer;
}

}  // namespace

// The main menu's saves panel in the real program: a double click on Delete
// deletes one save, an empty list says so, a label the first-period rule
// leaves empty shows the name, and one wheel notch scrolls one entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ProgramRun.h"

namespace bw::e2e {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Writes saves made on Sandbox, the first of `names` the newest (the list
// shows the newest first).
void writeSaves(const fs::path& dir, const std::vector<std::string>& names) {
  fs::create_directories(dir / "Assets/SavePc");
  const auto now = fs::file_time_type::clock::now();
  for (size_t i = 0; i < names.size(); ++i) {
    const fs::path file = dir / "Assets/SavePc" / names[i];
    std::ofstream(file) << "<Sandbox />";
    fs::last_write_time(file, now - std::chrono::minutes(i));
  }
}

std::vector<std::string> filesIn(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// The entries on show, top first: their objects in the dump.
std::vector<const json*> entries(const json& dump) {
  const json* content = objectAt(dump, "Canvas/SavesPanel/List/Content");
  std::vector<const json*> out;
  if (!content) return out;
  for (const auto& o : dump["objects"])
    if (o["parent"] == (*content)["id"] && o["active"] == true) out.push_back(&o);
  return out;
}

const json* childNamed(const json& dump, const json& parent, const std::string& name) {
  for (const auto& o : dump["objects"])
    if (o["parent"] == parent["id"] && o["name"] == name) return &o;
  return nullptr;
}

std::string moveOnto(const json& dump, const json& target) {
  const double dx = target["screen_point"][0].get<double>() - dump["mouse_position"][0].get<double>();
  const double dy = target["screen_point"][1].get<double>() - dump["mouse_position"][1].get<double>();
  return "mouse move " + std::to_string(dx) + " " + std::to_string(dy) + "\n";
}

const char* kOpenSaves = "wait 10\ncall MainMenu MainMenuManager.SavesMenu\nwait 10\ndump open.json\n";

// A double click (100 ms apart) on the top entry's Delete deletes that save
// alone, its backup with it; the entry that slid under the pointer, and its
// backup, stay. A click a second later deletes that one.
TEST(SavesPanel, ADoubleClickOnDeleteDeletesOneSave) {
  auto dir = workDir("saves_double_click");
  writeSaves(dir, {"first.xml", "second.xml", "third.xml"});
  for (const char* bak : {"first.xml.bak", "second.xml.bak", "third.xml.bak"})
    std::ofstream(dir / "Assets/SavePc" / bak) << "<Sandbox />";
  RunResult look = runProgram(dir, std::string(kOpenSaves) + "quit\n", "--scene Menu");
  ASSERT_EQ(look.status, 0) << look.log;
  const json open = readJson(dir / "open.json");
  std::vector<const json*> shown = entries(open);
  ASSERT_EQ(shown.size(), 3u);
  const json* del = childNamed(open, *shown[0], "Delete");
  ASSERT_TRUE(del && del->contains("screen_point"));

  const std::string script = std::string(kOpenSaves) + moveOnto(open, *del) +
                             "wait 2\n"
                             "mouse click Left\n"
                             "wait 6\n"
                             "mouse click Left\n"
                             "wait 10\n"
                             "dump double.json\n"
                             "wait 60\n"
                             "mouse click Left\n"
                             "wait 10\n"
                             "dump later.json\n"
                             "quit\n";
  RunResult run = runProgram(dir, script, "--scene Menu");
  ASSERT_EQ(run.status, 0) << run.log;
  EXPECT_EQ(entries(readJson(dir / "double.json")).size(), 2u);
  EXPECT_EQ(entries(readJson(dir / "later.json")).size(), 1u) << "a fresh click acts";
  EXPECT_EQ(filesIn(dir / "Assets/SavePc"), (std::vector<std::string>{"third.xml", "third.xml.bak"}))
      << "first went with the double click, second with the later click";
}

TEST(SavesPanel, AnEmptyListSaysSoAndEveryEntryHasALabel) {
  auto dir = workDir("saves_empty");
  RunResult run = runProgram(dir, std::string(kOpenSaves) + "quit\n", "--scene Menu");
  ASSERT_EQ(run.status, 0) << run.log;
  json open = readJson(dir / "open.json");
  EXPECT_TRUE(entries(open).empty());
  ASSERT_TRUE(activeAt(open, "Canvas/SavesPanel/Empty")) << "a line says that there are no saves";
  EXPECT_NE(textAt(open, "Canvas/SavesPanel/Empty").find("No saves yet"), std::string::npos);

  writeSaves(dir, {".hidden.xml", "a.b.xml", "\xF0\x9F\x9A\x97 car.xml"});
  run = runProgram(dir, std::string(kOpenSaves) + "quit\n", "--scene Menu");
  ASSERT_EQ(run.status, 0) << run.log;
  open = readJson(dir / "open.json");
  EXPECT_FALSE(activeAt(open, "Canvas/SavesPanel/Empty"));
  std::vector<std::string> labels;
  for (const json* e : entries(open)) labels.push_back((*component(*e, "LoadButton"))["fields"]["save_name"]);
  EXPECT_EQ(labels, (std::vector<std::string>{".hidden", "a", "\xF0\x9F\x9A\x97 car"}));
}

// Eight saves in a list that shows four: each notch down moves the entries
// up by one entry's height and the gap between entries.
TEST(SavesPanel, OneWheelNotchScrollsOneEntry) {
  auto dir = workDir("saves_wheel");
  std::vector<std::string> names;
  for (int i = 0; i < 8; ++i) names.push_back("save" + std::to_string(i) + ".xml");
  writeSaves(dir, names);
  RunResult look = runProgram(dir, std::string(kOpenSaves) + "quit\n", "--scene Menu");
  ASSERT_EQ(look.status, 0) << look.log;
  const json open = readJson(dir / "open.json");
  const json* list = objectAt(open, "Canvas/SavesPanel/List");
  ASSERT_TRUE(list && list->contains("screen_point"));
  const std::string script = std::string(kOpenSaves) + moveOnto(open, *list) +
                             "wait 2\n"
                             "dump before.json\n"
                             "mouse wheel -1\n"
                             "wait 3\n"
                             "dump one.json\n"
                             "mouse wheel -1\n"
                             "wait 3\n"
                             "dump two.json\n"
                             "quit\n";
  RunResult run = runProgram(dir, script, "--scene Menu");
  ASSERT_EQ(run.status, 0) << run.log;
  auto topY = [](const json& dump) { return (*entries(dump)[0])["position"][1].get<double>(); };
  auto secondY = [](const json& dump) { return (*entries(dump)[1])["position"][1].get<double>(); };
  const json before = readJson(dir / "before.json"), one = readJson(dir / "one.json"), two = readJson(dir / "two.json");
  ASSERT_EQ(entries(before).size(), 8u);
  const double pitch = topY(before) - secondY(before);  // one entry and the gap, in canvas units
  ASSERT_GT(pitch, 0);
  EXPECT_NEAR(topY(one) - topY(before), pitch, 0.5);
  EXPECT_NEAR(topY(two) - topY(before), 2 * pitch, 0.5);
}

}  // namespace
}  // namespace bw::e2e

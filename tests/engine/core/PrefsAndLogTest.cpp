#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "TempDir.h"

namespace bw::test {

namespace {
std::string tempPath(const std::string& name) {
  return (testTempDir("prefs") / name).string();
}
}  // namespace

TEST(Prefs, ValuesSurviveARestart) {
  std::string path = tempPath("round.json");
  // A file left by an earlier run would otherwise supply the values.
  std::filesystem::remove(path);
  {
    // The inner scope ends this object before the file is opened again.
    Prefs p(path);
    p.setString("Level", "castle.xml");
    p.setInt("Sensitivity", 7);
  }
  Prefs again(path);
  EXPECT_EQ(again.getString("Level"), "castle.xml");
  EXPECT_EQ(again.getInt("Sensitivity"), 7);
  EXPECT_EQ(again.getInt("Level", -1), -1);  // a string is not an int
  EXPECT_EQ(again.getString("Missing", "x"), "x");
  again.deleteKey("Level");
  // The deletion is already on disk while the object that made it is still alive.
  EXPECT_FALSE(Prefs(path).hasKey("Level"));
  // No temporary file is left beside it.
  for (auto& e : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
    EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
}

TEST(Prefs, BrokenFileReadsAsEmptyAndIsKeptUntilAValueIsSet) {
  std::string path = tempPath("broken.json");
  {
    std::ofstream out(path);
    out << "{\"Level\": \"a.xml\",";  // cut short
  }
  LogCapture log;
  Prefs p(path);
  EXPECT_FALSE(p.hasKey("Level"));
  EXPECT_TRUE(log.contains("broken"));
  // Reading a broken file must not overwrite it; only the next set replaces the contents.
  EXPECT_EQ(readTestFile(path), "{\"Level\": \"a.xml\",");
  p.setInt("Sensitivity", 3);
  EXPECT_EQ(Prefs(path).getInt("Sensitivity"), 3);
}

// A value nested tens of thousands of levels deep under one key (a file
// edited or damaged by hand) once overflowed the stack of the writer at
// every start. It is dropped, the file is copied aside first, and every
// other value reads and survives the next save.
TEST(Prefs, AValueNestedTooDeepIsDroppedAndTheFileCopiedAside) {
  struct Case {
    const char* name;
    int depth;
    bool kept;
  };
  const Case cases[] = {{"shallow", 3, true}, {"at-the-bound", 64, true}, {"deep", 60000, false}};
  for (const Case& c : cases) {
    std::string path = tempPath(std::string("nested-") + c.name + ".json");
    std::filesystem::remove(path + ".broken");
    const std::string text = std::string("{\"Level\": \"a.xml\", \"Deep\": ") + std::string(c.depth, '[') +
                             std::string(c.depth, ']') + ", \"Sensitivity\": 7}";
    std::ofstream(path) << text;
    LogCapture log;
    {
      Prefs p(path);
      EXPECT_EQ(p.getString("Level"), "a.xml") << c.name;
      p.setInt("QualityLevel", 2);  // writes the file again
    }
    Prefs again(path);
    EXPECT_EQ(again.getInt("Sensitivity"), 7) << c.name;
    EXPECT_EQ(again.getInt("QualityLevel"), 2) << c.name;
    const std::string written = readTestFile(path);
    EXPECT_EQ(written.find("\"Deep\"") != std::string::npos, c.kept) << c.name;
    EXPECT_EQ(std::filesystem::exists(path + ".broken"), !c.kept) << c.name;
    if (!c.kept) {
      EXPECT_EQ(readTestFile(path + ".broken"), text);
      EXPECT_TRUE(log.contains("preference \"Deep\" is nested deeper than 64 levels; not kept")) << c.name;
    }
  }
}

TEST(Log, SinksSeeEveryLevel) {
  LogCapture log;
  Log::info("one");
  Log::warning("two");
  Log::error("three");
  auto lines = log.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].level, LogLevel::Warning);
  EXPECT_EQ(lines[2].text, "three");
  // Counts the messages that contain the text: "two" and "three" do, "one" does not.
  EXPECT_EQ(log.count("t"), 2);
}

}  // namespace bw::test

// Data from outside at the edges of what the engine accepts: numbers that do
// not fit their field, nesting that would exhaust the stack, text that is not
// UTF-8, a scene file of the wrong shape, preferences it cannot represent.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "CoreFixture.h"
#include "engine/app/SceneDump.h"
#include "engine/log/Utf8.h"
#include "engine/prefs/Prefs.h"
#include "TempDir.h"

namespace bw::test {
namespace {

std::filesystem::path tempDir() {
  return testTempDir("edges");
}

TEST_F(CoreTest, IntegerFieldsTakeWhatFitsAndRefuseTheRestKeepingTheirValue) {
  struct Case {
    const char* value;
    int expected;  // a refused value leaves the field at its default, 0
  };
  // The rows sit on both sides of the 32-bit limits: 2147483647 is taken and one more is refused,
  // not wrapped. A fraction is cut off, so 3.9 gives 3. The lowest int is written as a subtraction
  // because 2147483648 by itself does not fit an int.
  const Case cases[] = {
      {"42", 42},          {"-5", -5},    {"3.9", 3},     {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
      {"2147483648", 0},   {"1e20", 0},   {"-1e20", 0},   {"99999999999", 0},         {"18446744073709551615", 0},
      {"\"many\"", 0},
  };
  for (const Case& c : cases) {
    // Cleared for each row, so that a message from an earlier one cannot pass for this one's.
    log_.clear();
    build(std::string(R"({"objects": [{"name": "P", "components": [{"type": "Probe", "fields": {"hits": )") +
          c.value + "}}]}]}");
    GameObject* p = scene().find("P");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getComponent<Probe>()->hits, c.expected) << c.value;
    // Works because no accepted row expects 0. A row with the valid value 0 would need a flag of
    // its own.
    const bool refused = c.expected == 0;
    EXPECT_EQ(log_.contains("field \"hits\""), refused) << c.value;
    // The next row builds another P, and find must not return this one.
    scene().destroy(p);
    frames(1);
  }
}

TEST_F(CoreTest, LayerNumbersMustNameOneOfTheThirtyTwoLayers) {
  // Far too large, below zero, one past the last layer (they run from 0 to 31), and not a whole
  // number.
  for (const char* layer : {"1e20", "-1", "32", "2.5"}) {
    log_.clear();
    build(std::string(R"({"objects": [{"name": "L", "layer": )") + layer + "}]}");
    GameObject* o = scene().find("L");
    ASSERT_NE(o, nullptr) << "the object is built without the layer";
    EXPECT_EQ(o->layer(), 0) << layer;
    EXPECT_TRUE(log_.contains("unknown layer")) << layer;
    scene().destroy(o);
    frames(1);
  }
  build(R"({"objects": [{"name": "L", "layer": 8}]})");
  EXPECT_EQ(scene().find("L")->layer(), 8);
}

TEST_F(CoreTest, NestingDeeperThanTheLimitIsRefusedAndTheRestIsBuilt) {
  // 20,000 levels once overflowed the stack; the JSON text nests the same way.
  const int levels = 20000;
  std::string text = R"({"objects": [{"name": "Beside"}, )";
  for (int i = 0; i < levels; ++i) text += R"({"name": "N", "children": [)";
  for (int i = 0; i < levels; ++i) text += "]}";
  text += "]}";
  // With exceptions turned off, a syntax error gives a discarded value, which the next line
  // checks: the text itself must be valid for the test to mean anything.
  json doc = json::parse(text, nullptr, false);
  ASSERT_FALSE(doc.is_discarded());
  // Still a success: the levels that are too deep are dropped, but the scene counts as built.
  EXPECT_TRUE(buildScene(scene(), doc, engine_.templates(), "test"));
  EXPECT_NE(scene().find("Beside"), nullptr);
  int depth = 0;
  // Every level has at most one child, so following the first child counts the whole chain, with
  // the topmost N as 1.
  for (GameObject* o = scene().find("N"); o; o = o->transform().childCount() ? o->transform().child(0) : nullptr)
    ++depth;
  EXPECT_EQ(depth, 256);
  EXPECT_TRUE(log_.contains("nested deeper than 256 levels"));
}

TEST_F(CoreTest, ASceneWhoseObjectsAreNotAListIsRefused) {
  for (const char* text : {R"({"objects": {"name": "A"}})", R"({"objects": 5})", R"([1, 2])"}) {
    log_.clear();
    EXPECT_FALSE(buildScene(scene(), json::parse(text), engine_.templates(), "test")) << text;
    // The name passed as last argument leads the message, which tells the reader which data was
    // refused.
    EXPECT_TRUE(log_.contains("test: ")) << text;
  }
}

TEST_F(CoreTest, ADumpOfTextThatIsNotUtf8ReplacesTheBytesAndReportsFailure) {
  build(R"({"objects": [{"name": "P", "components": [{"type": "Probe"}]}]})");
  // In UTF-8 this byte announces a longer sequence, but the text ends there.
  scene().find("P")->getComponent<Probe>()->label = "caf\xe9";
  const auto path = tempDir() / "dump.json";
  // The file is written all the same; false only says that it is not a faithful copy.
  EXPECT_FALSE(writeSceneDump(engine_, path.string()));
  EXPECT_TRUE(log_.contains("not UTF-8"));
  json doc = json::parse(readTestFile(path), nullptr, false);
  ASSERT_FALSE(doc.is_discarded()) << "the rest of the dump is still readable";
  // The bad byte must come back as the three bytes of U+FFFD, the replacement character.
  bool found = false;
  for (const auto& o : doc["objects"])
    for (const auto& c : o["components"])
      if (o["name"] == "P" && c["type"] == "Probe") found = c["fields"]["label"] == "caf\xef\xbf\xbd";
  EXPECT_TRUE(found);
}

TEST(Utf8, AcceptsWellFormedTextAndRefusesBrokenSequences) {
  for (const char* ok : {"", "plain", "caf\xc3\xa9", "\xe7\x8e\xa9\xe5\xae\xb6", "\xf0\x9f\x99\x82"})
    EXPECT_TRUE(isValidUtf8(ok)) << ok;
  // A lead byte without its followers, a follower without a lead, overlong forms in two and three
  // bytes, a surrogate, a value above U+10FFFF, and sequences cut short.
  for (const char* bad : {"caf\xe9", "\x80", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                          "\xe7\x8e", "\xf0\x9f\x99"})
    EXPECT_FALSE(isValidUtf8(bad)) << bad;
}

TEST(Prefs, ValuesItCannotRepresentAreWrittenBackUnchanged) {
  const auto path = (tempDir() / "wide.json").string();
  {
    std::ofstream out(path);
    out << R"({"Big": 99999999999, "Ratio": 1.5, "Level": "a.xml"})";
  }
  // In place before Prefs is constructed, as the message comes while the file is loaded.
  LogCapture log;
  Prefs p(path);
  EXPECT_FALSE(p.hasKey("Big")) << "not readable as a 32-bit int";
  EXPECT_TRUE(log.contains("\"Big\""));
  // Writes the file straight away, with no separate save, so the unreadable value must be put back
  // at this point.
  p.setInt("Sensitivity", 4);
  json doc = json::parse(readTestFile(path));
  EXPECT_EQ(doc["Big"].get<long long>(), 99999999999LL) << "not truncated to 1215752191";
  EXPECT_EQ(doc["Ratio"], 1.5);
  EXPECT_EQ(doc["Level"], "a.xml");
  EXPECT_EQ(doc["Sensitivity"], 4);
  p.setInt("Big", 3);
  // A second Prefs reads the file afresh, so this checks the disk and not the first one's memory.
  EXPECT_EQ(Prefs(path).getInt("Big"), 3) << "setting the key replaces what was kept";
}

TEST(Prefs, ABrokenFileIsCopiedAsideBeforeAnythingOverwritesIt) {
  const auto path = (tempDir() / "cut.json").string();
  // A copy left by an earlier run would let the test pass without a new one being made.
  std::filesystem::remove(path + ".broken");
  {
    std::ofstream out(path);
    out << "{\"Level\": \"castle.xml\", \"Sens";
  }
  LogCapture log;
  Prefs p(path);
  // The first write replaces the damaged file, so the copy has to exist by then.
  p.setInt("Sensitivity", 3);
  EXPECT_EQ(readTestFile(path + ".broken"), "{\"Level\": \"castle.xml\", \"Sens");
  EXPECT_TRUE(log.contains(".broken"));
  EXPECT_EQ(Prefs(path).getInt("Sensitivity"), 3);
}

}  // namespace
}  // namespace bw::test

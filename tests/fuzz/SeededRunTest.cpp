// A short, seeded run of every fuzz target inside the test suite: the corpus
// files, then deterministic mutations of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TempDir.h"
#include "engine/log/Log.h"
#include "targets/FuzzTargets.h"

namespace {

std::vector<std::string> corpus(const std::string& name) {
  std::vector<std::string> out;
  auto dir = std::filesystem::path(BRASSWICK_SOURCE_DIR) / "tests/fuzz/corpus" / name;
  for (auto& e : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    out.push_back(ss.str());
  }
  return out;
}

// Byte flips, cuts, splices and repeats, as a fuzzer's first moves would be.
std::string mutate(const std::string& s, std::mt19937& rng, const std::vector<std::string>& others) {
  std::string m = s;
  std::uniform_int_distribution<int> kind(0, 4);
  auto pos = [&](size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  switch (kind(rng)) {
    case 0:
      if (!m.empty()) m[pos(m.size())] = static_cast<char>(rng());
      break;
    case 1: m = m.substr(0, pos(m.size() + 1)); break;
    case 2: {
      const std::string& o = others[pos(others.size())];
      m = m.substr(0, pos(m.size() + 1)) + o.substr(pos(o.size() + 1));
      break;
    }
    case 3:
      if (!m.empty()) {
        size_t a = pos(m.size());
        m.insert(a, m.substr(a, 16));
      }
      break;
    default: m.insert(pos(m.size() + 1), std::string(1, "{}[]\":,0-e/\n#"[pos(13)])); break;
  }
  return m;
}

// Runs a fuzz target in a folder of its own, where the scripts' dumps land.
class InTempFolder {
 public:
  explicit InTempFolder(const std::string& name) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(bw::test::testTempDir(name));
  }
  ~InTempFolder() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

int runScript(const std::string& text) {
  return bw::fuzz::automationScript(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Runs shard `shard` of `shards`: every shards-th seed and mutations/shards
// mutations of the seeds, from a generator seeded by the shard. Returns how
// many of the inputs run were well-formed enough to pass `accepted`.
int seededRun(const std::string& name, int (*target)(const uint8_t*, size_t), int mutations,
              bool (*accepted)(const std::string&), int shard = 0, int shards = 1) {
  auto seeds = corpus(name);
  EXPECT_FALSE(seeds.empty());
  if (seeds.empty()) return 0;
  std::mt19937 rng(1234 + shard);
  int good = 0;
  for (size_t i = shard; i < seeds.size(); i += shards) {
    good += accepted(seeds[i]);
    target(reinterpret_cast<const uint8_t*>(seeds[i].data()), seeds[i].size());
  }
  for (int i = 0; i < mutations / shards; ++i) {
    std::string m = mutate(seeds[i % seeds.size()], rng, seeds);
    if (i % 2) m = mutate(m, rng, seeds);
    good += accepted(m);
    target(reinterpret_cast<const uint8_t*>(m.data()), m.size());
  }
  return good;
}

}  // namespace

TEST(Fuzz, DataFilesNeverCrashTheEngine) {
  int parsed = seededRun("datafile", bw::fuzz::dataFile, 1500, [](const std::string& s) {
    return !nlohmann::json::parse(s, nullptr, false, true).is_discarded();
  });
  // A run whose inputs all die in the JSON parser would test nothing of ours.
  EXPECT_GT(parsed, 150);
}

// Each script builds the whole map, so the run is cut in shards that ctest
// runs side by side.
constexpr int kScriptShards = 6;
constexpr int kScriptMutations = 1500;
class ScriptShard : public ::testing::TestWithParam<int> {};

TEST_P(ScriptShard, ScriptsNeverCrashTheEngine) {
  InTempFolder here("script-run");
  int before = bw::fuzz::scriptsRun();
  seededRun("script", bw::fuzz::automationScript, kScriptMutations, [](const std::string&) { return true; }, GetParam(),
            kScriptShards);
  // Many mutations must still reach the frames, not stop at the parser: at
  // least one in six of the shard's.
  EXPECT_GT(bw::fuzz::scriptsRun() - before, kScriptMutations / kScriptShards / 6);
}

INSTANTIATE_TEST_SUITE_P(Fuzz, ScriptShard, ::testing::Range(0, kScriptShards));

// The script target plays on a real map, so that calls and sets reach the
// game's components instead of stopping at a missing one.
TEST(Fuzz, ScriptsActOnTheMapsComponents) {
  InTempFolder here("script-map");
  struct Case {
    const char* script;
    int status;
  };
  const Case cases[] = {
      {"call Services GameManager.Buld Block_1x1\nwait 2\n", 0},
      {"call Services GUIManager.SetToolMode 2\nwait 1\n", 0},
      {"set Player PlayerControllerRigidbody.rotation [60, 0, 0]\nwait 1\n", 0},
      {"key press W\nwait 2\ndump map.json\n", 0},
      {"call Services NoSuchComponent.Buld Block_1x1\n", 2},
  };
  for (const Case& c : cases) {
    bw::LogCapture log;
    const int before = bw::fuzz::scriptsRun();
    runScript(c.script);
    EXPECT_EQ(bw::fuzz::scriptsRun(), before + 1) << c.script;
    EXPECT_EQ(bw::fuzz::lastScriptStatus(), c.status) << c.script;
    if (c.status == 0) {
      for (const std::string& line : log.texts()) EXPECT_EQ(line.find("fuzz:"), std::string::npos) << line;
    }
  }
  EXPECT_TRUE(std::filesystem::exists("map.json"));
}

// The corpus holds real play: a round of the soak run and a build saved and
// opened again. Each runs to its end in the target, as far as its save.
TEST(Fuzz, RealScriptsInTheCorpusRunToTheirEnd) {
  InTempFolder here("script-real");
  const auto dir = std::filesystem::path(BRASSWICK_SOURCE_DIR) / "tests/fuzz/corpus/script";
  struct Case {
    const char* seed;
    const char* save;
  };
  const Case cases[] = {{"real-soak-round.txt", "soak.xml"}, {"real-build-and-save.txt", "build.xml"}};
  for (const Case& c : cases) {
    std::ifstream in(dir / c.seed, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_FALSE(text.str().empty()) << c.seed;
    bw::LogCapture log;
    const int before = bw::fuzz::scriptsRun();
    runScript(text.str());
    EXPECT_EQ(bw::fuzz::scriptsRun(), before + 1) << c.seed;
    EXPECT_EQ(bw::fuzz::lastScriptStatus(), 0) << c.seed;
    EXPECT_TRUE(std::filesystem::exists(std::string("Assets/SavePc/") + c.save)) << c.seed << " saved";
    EXPECT_TRUE(log.contains("scene \"Menu\" loaded")) << c.seed << " went out to the menu";
  }
}

// Scripts that would write outside the folder the fuzzer runs in are not run.
TEST(Fuzz, ScriptsWriteOnlyIntoTheirFolder) {
  InTempFolder here("script-files");
  const char* refused[] = {"dump /tmp/x.json\n", "dump ../x.json\n", "wait 1\n  screenshot   a/b.png\n", "dump ..\n"};
  for (const char* script : refused) {
    const int before = bw::fuzz::scriptsRun();
    runScript(script);
    EXPECT_EQ(bw::fuzz::scriptsRun(), before) << script;
  }
  const int before = bw::fuzz::scriptsRun();
  runScript("dump /dev/null\ndump here.json\n");
  EXPECT_EQ(bw::fuzz::scriptsRun(), before + 1);
  EXPECT_TRUE(std::filesystem::exists("here.json"));
}

// The saves of the corpus that the real program wrote (a ragdoll, a group
// with a thruster and a hover ball, dynamite, hundreds and thousands of
// objects) load whole: not one element skipped or refused.
TEST(Fuzz, RealSavesInTheCorpusLoadWhole) {
  InTempFolder here("savefile-real");
  int real = 0;
  for (auto& e : std::filesystem::directory_iterator(std::filesystem::path(BRASSWICK_SOURCE_DIR) /
                                                     "tests/fuzz/corpus/savefile")) {
    const std::string name = e.path().filename().string();
    if (name.rfind("real-", 0) != 0) continue;
    ++real;
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    bw::LogCapture log;
    const int before = bw::fuzz::savesLoaded();
    bw::fuzz::saveFile(reinterpret_cast<const uint8_t*>(text.str().data()), text.str().size());
    EXPECT_EQ(bw::fuzz::savesLoaded(), before + 1) << name;
    for (const std::string& line : log.texts()) EXPECT_EQ(line.find("load"), std::string::npos) << name << ": " << line;
  }
  EXPECT_GE(real, 5);
}

// Save files: each input reads as a save (or is refused as one) and is
// rebuilt on a fresh scene; the saves folder lands in a folder of the run.
TEST(Fuzz, SaveFilesNeverCrashTheLoader) {
  InTempFolder here("savefile-run");
  const int before = bw::fuzz::savesLoaded();
  seededRun("savefile", bw::fuzz::saveFile, 600, [](const std::string&) { return true; });
  // Mutations that all die in the XML parser would test nothing of the loader.
  EXPECT_GT(bw::fuzz::savesLoaded() - before, 100);
}

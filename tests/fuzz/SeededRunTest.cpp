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

// Returns how many inputs were well-formed enough to pass `accepted`.
int seededRun(const std::string& name, int (*target)(const uint8_t*, size_t), int mutations,
              bool (*accepted)(const std::string&)) {
  auto seeds = corpus(name);
  EXPECT_FALSE(seeds.empty());
  if (seeds.empty()) return 0;
  std::mt19937 rng(1234);
  int good = 0;
  for (auto& s : seeds) target(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  for (int i = 0; i < mutations; ++i) {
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

TEST(Fuzz, ScriptsNeverCrashTheEngine) {
  int before = bw::fuzz::scriptsRun();
  seededRun("script", bw::fuzz::automationScript, 1500, [](const std::string&) { return true; });
  // Most mutations must still reach the frames, not stop at the parser.
  EXPECT_GT(bw::fuzz::scriptsRun() - before, 300);
}

// Rounds of play on Sandbox, one after another through the real program:
// spawning, carrying, welding, a thruster, a hover ball, duplicating and
// taking back, deleting, dynamite, the keypad, the tool and pause menus,
// saving, out to the main menu, the save opened, and a fresh Sandbox again
// (tests/e2e/soak/cycle.txt, 1,000 frames a round). Under scripts/test-sanitized
// this is the long run that AddressSanitizer and UndefinedBehaviorSanitizer
// watch; bench/soak runs the same round for a million frames.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "ProgramRun.h"

namespace bw::e2e {
namespace {

using nlohmann::json;

constexpr int kFramesARound = 1000;
// 20 rounds, in parts of their own so that each stays well inside a test's time.
constexpr int kParts = 4;
constexpr int kRoundsAPart = 5;

std::map<std::string, int> pathCounts(const json& dump) {
  std::map<std::string, int> paths;
  for (const auto& o : dump["objects"]) ++paths[o["path"].get<std::string>()];
  return paths;
}

// The element names of a save file, one a line, indentation kept.
std::string saveOutline(const std::string& text) {
  std::istringstream in(text);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    size_t end = line.find_first_of(" >", line.find('<'));
    out += line.substr(0, end) + "\n";
  }
  return out;
}

class Soak : public ::testing::TestWithParam<int> {};

TEST_P(Soak, RoundsOfPlayOnSandboxEndAsTheFirstEndedWithNothingLeftOver) {
  auto dir = workDir("soak-" + std::to_string(GetParam()));
  const std::string round = readFile(std::string(BRASSWICK_SOURCE_DIR) + "/tests/e2e/soak/cycle.txt");
  ASSERT_FALSE(round.empty());
  std::string script = round + "dump first.json\n";
  for (int r = 1; r < kRoundsAPart; ++r) script += round;
  script += "dump last.json\nquit\n";
  RunResult run = runProgram(dir, script, "--scene Sandbox --dt 0.0166667 --frame-stats stats.txt");
  ASSERT_EQ(run.status, 0) << run.log << readFile(dir / "stderr.txt");
  EXPECT_EQ(run.log.find("[error]"), std::string::npos) << run.log;

  // Every frame ran: the script's rounds, and the frame that read its quit.
  const std::string stats = readFile(dir / "stats.txt");
  EXPECT_NE(stats.find("summary frames " + std::to_string(kRoundsAPart * kFramesARound + 1) + " "), std::string::npos)
      << stats.substr(stats.size() > 300 ? stats.size() - 300 : 0);

  // The save made in each round holds the welded pair with its thruster and
  // hover ball and nothing else: the copy was taken back, the spare block
  // deleted, the dynamite spent. The last round's save is shaped as the one before it.
  const std::string save = readFile(dir / "Assets/SavePc/soak.xml");
  const std::string expected =
      "<Sandbox\n"
      "  <Block_2x1\n"
      "    <Block_1x1\n"
      "    <Thruster\n"
      "    <HoverBall\n"
      "  </Block_2x1\n"
      "</Sandbox\n";
  EXPECT_EQ(saveOutline(save), expected) << save;
  EXPECT_EQ(saveOutline(readFile(dir / "Assets/SavePc/soak.xml.bak")), expected);

  // Each round ends on a fresh Sandbox, the last exactly as the first.
  json first = readJson(dir / "first.json"), last = readJson(dir / "last.json");
  ASSERT_FALSE(first.is_discarded());
  ASSERT_FALSE(last.is_discarded());
  EXPECT_EQ(first["scene"], "Sandbox");
  EXPECT_EQ(last["frame"].get<int>() - first["frame"].get<int>(), (kRoundsAPart - 1) * kFramesARound);
  EXPECT_EQ(pathCounts(last), pathCounts(first)) << "objects gained or lost over the rounds";
  EXPECT_EQ(objectAt(first, "Block_2x1"), nullptr) << "a fresh map, not the save";
  EXPECT_EQ(fieldsOf(last, "BackManager")["back_storage"].size(), 0u) << "no undo records carried over";
}

INSTANTIATE_TEST_SUITE_P(Parts, Soak, ::testing::Range(0, kParts));

}  // namespace
}  // namespace bw::e2e

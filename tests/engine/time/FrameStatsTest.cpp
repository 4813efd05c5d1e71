// The frame-time recorder: the summary of known runs, the phases each lap
// gives time to, the file it writes, and the engine's frame marking its
// phases in order.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/EngineFixture.h"
#include "TempDir.h"
#include "engine/core/EngineSystem.h"
#include "engine/time/FrameStats.h"

namespace bw {
namespace {

// A clock the test moves by hand, in ms.
double fakeNowMs = 0;
// A plain function, because the recorder is handed its address; that is why the time lives in a
// global, which each test using it has to set at its start.
double fakeClock() { return fakeNowMs; }

// Both ends are included, so `range(1, 100)` has 100 values and frame n takes n ms. It is empty
// when `from` is greater than `to`.
std::vector<float> range(int from, int to) {
  std::vector<float> v;
  for (int i = from; i <= to; ++i) v.push_back(static_cast<float>(i));
  return v;
}

// Works on its own copy. `at` counts from 0 while frames count from 1, so index 7 is reported as
// frame 8; an index past the end throws.
std::vector<float> with(std::vector<float> v, size_t at, float value) {
  v.at(at) = value;
  return v;
}

TEST(FrameSummary, KnownRuns) {
  struct Case {
    const char* name;
    std::vector<float> totals;
    // The percentiles are values that occurred, taken at the rank rounded up: of 10 frames p95 is
    // rank 9.5, so the 10th; of 20 frames p95 is the 19th and p99, rank 19.8, the 20th, which is
    // how a single hang shows in p99 but not in p95.
    double median, p95, p99, worst;
    // `worstFrame` counts from 1 and is 0 when there was no frame. Of 1 to 100 ms, the frames from
    // 17 to 100 are over 16.7, which makes 84.
    uint64_t worstFrame, over16_7, over700;
  };
  const std::vector<float> reversed = [] {
    auto v = range(1, 100);
    return std::vector<float>(v.rbegin(), v.rend());
  }();
  // In the last case 16.7f is slightly more than 16.7 as a double, so a limit compared in double
  // would count it and give 4 instead of 3. Its median is the mean of 16.71 and 700.
  const Case cases[] = {
      {"no frame", {}, 0, 0, 0, 0, 0, 0, 0},
      {"one frame", {12.5f}, 12.5, 12.5, 12.5, 12.5, 1, 0, 0},
      {"odd count, unsorted", {3, 1, 2}, 2, 3, 3, 3, 1, 0, 0},
      {"even count: mean of the middle two", {4, 1, 3, 2}, 2.5, 4, 4, 4, 1, 0, 0},
      {"1 to 100 ms", range(1, 100), 50.5, 95, 99, 100, 100, 84, 0},
      {"100 to 1 ms", reversed, 50.5, 95, 99, 100, 1, 84, 0},
      {"1 to 10 ms: p95 and p99 round up to the last", range(1, 10), 5.5, 10, 10, 10, 10, 0, 0},
      {"1 to 200 ms", range(1, 200), 100.5, 190, 198, 200, 200, 184, 0},
      {"one hang in twenty steady frames", with(std::vector<float>(20, 10), 7, 800), 10, 10, 800, 800, 8, 1, 1},
      {"the first of equal worst frames", {5, 9, 9, 1}, 7, 9, 9, 9, 2, 0, 0},
      {"the limits themselves are not over", {16.7f, 16.71f, 700, 700.5f}, 358.355, 700.5, 700.5, 700.5, 4, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Called on the class with bare totals, so no clock, file or recorder takes part.
    FrameSummary s = FrameStats::summarize(c.totals);
    EXPECT_EQ(s.frames, c.totals.size());
    EXPECT_NEAR(s.medianMs, c.median, 1e-3);
    EXPECT_NEAR(s.p95Ms, c.p95, 1e-3);
    EXPECT_NEAR(s.p99Ms, c.p99, 1e-3);
    EXPECT_NEAR(s.worstMs, c.worst, 1e-3);
    EXPECT_EQ(s.worstFrame, c.worstFrame);
    EXPECT_EQ(s.over16_7Ms, c.over16_7);
    EXPECT_EQ(s.over700Ms, c.over700);
  }
}

// The words of every line of `text` that starts with `first`.
std::vector<std::vector<std::string>> linesStartingWith(const std::string& text, const std::string& first) {
  std::vector<std::vector<std::string>> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    // Compares the whole first word, not a prefix, so "frame" does not pick up a line beginning
    // with "frames". Blank lines have no words and are skipped.
    if (!w.empty() && w[0] == first) out.push_back(w);
  }
  return out;
}

// The frame lines of a file, each as column name -> value.
std::vector<std::map<std::string, double>> frameRows(const std::string& text) {
  auto heading = linesStartingWith(text, "frame");
  std::vector<std::map<std::string, double>> rows;
  // Without exactly one heading the columns have no certain names, so no rows are returned and a
  // caller expecting some fails on their number.
  if (heading.size() != 1) return rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // Frame lines are told from the heading and the summary by their leading digit. The cast is
    // needed because `isdigit` is undefined for negative char values.
    if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
    std::istringstream words(line);
    std::map<std::string, double> row;
    double v = 0;
    // A value beyond the last heading gets a name such as "extra11" instead of being dropped, so a
    // comparison of the whole row fails on it.
    for (size_t k = 0; words >> v; ++k) row[k < heading[0].size() ? heading[0][k] : "extra" + std::to_string(k)] = v;
    rows.push_back(row);
  }
  return rows;
}

class FrameStatsFile : public ::testing::Test {
 protected:
  // Starts away from zero, so a frame timed from zero instead of from its beginning would come out
  // about 1000 ms too long.
  void SetUp() override { fakeNowMs = 1000; }
  std::filesystem::path file(const std::string& name) { return test::testTempDir("frame-stats") / name; }
  LogCapture log_;
};

TEST_F(FrameStatsFile, EachLapGivesTheTimeSinceTheLastMarkToItsPhase) {
  const auto path = file("laps.txt");
  {
    // Lives in an inner block without a call to `close()`: its destructor has to finish the file,
    // summary included, before the text is read.
    FrameStats stats(&fakeClock);
    ASSERT_TRUE(stats.open(path.string()));
    stats.beginFrame();
    fakeNowMs += 1;
    stats.lap(FramePhase::Events);
    fakeNowMs += 2;
    stats.lap(FramePhase::Update);
    fakeNowMs += 3;
    stats.lap(FramePhase::Physics);
    // Goes into the steps column and adds no time.
    stats.countPhysicsSteps(2);
    fakeNowMs += 4;
    stats.lap(FramePhase::Update);  // a second lap adds to the phase
    fakeNowMs += 5;
    stats.lap(FramePhase::Swap);
    fakeNowMs += 0.25;
    stats.endFrame();  // the last 0.25 ms counts in the total only

    fakeNowMs += 50;  // between frames: in no frame
    stats.beginFrame();
    fakeNowMs += 20;
    stats.lap(FramePhase::RenderSubmit);
    stats.endFrame();
  }
  const std::string text = test::readTestFile(path);
  auto rows = frameRows(text);
  ASSERT_EQ(rows.size(), 2u) << text;
  // Update is 2 + 4 = 6, and the total is the 15 ms of the laps plus the last 0.25. The maps are
  // compared exactly, which works because these numbers have exact binary forms.
  const std::map<std::string, double> first = {
      {"frame", 1},         {"total", 15.25},       {"events", 1},   {"update", 6}, {"physics", 3}, {"steps", 2},
      {"late_update", 0},   {"render_submit", 0},   {"gpu_wait", 0}, {"swap", 5},   {"audio", 0}};
  EXPECT_EQ(rows[0], first) << text;
  EXPECT_EQ(rows[1]["frame"], 2);
  EXPECT_EQ(rows[1]["total"], 20);
  EXPECT_EQ(rows[1]["render_submit"], 20);
  EXPECT_EQ(rows[1]["update"], 0) << "the next frame starts from nothing";
  EXPECT_EQ(rows[1]["steps"], 0);
  auto summary = linesStartingWith(text, "summary");
  ASSERT_EQ(summary.size(), 1u) << text;
  // The totals are 15.25 and 20: the median is their mean, p95 and p99 both round up to the second
  // frame, and only that one is over 16.7.
  const std::vector<std::string> expected = {"summary", "frames", "2",     "median",     "17.625", "p95",
                                             "20.000",  "p99",    "20.000", "worst",     "20.000", "worst_frame",
                                             "2",       "over_16.7ms", "1", "over_700ms", "0"};
  EXPECT_EQ(summary[0], expected) << text;
  EXPECT_TRUE(log_.lines().empty());
}

TEST_F(FrameStatsFile, ARunOfNoFramesStillEndsWithItsSummaryAndCloseWritesItOnce) {
  const auto path = file("empty.txt");
  FrameStats stats(&fakeClock);
  ASSERT_TRUE(stats.open(path.string()));
  // Neither this lap nor the `endFrame()` after it has a `beginFrame()` before it, so no frame may
  // be counted.
  stats.lap(FramePhase::Events);  // outside a frame: nothing
  stats.endFrame();
  stats.close();
  stats.close();
  const std::string text = test::readTestFile(path);
  EXPECT_TRUE(frameRows(text).empty()) << text;
  auto summary = linesStartingWith(text, "summary");
  ASSERT_EQ(summary.size(), 1u) << text;
  EXPECT_EQ(summary[0][1], "frames");
  EXPECT_EQ(summary[0][2], "0");
  EXPECT_EQ(stats.frames(), 0u);
}

TEST_F(FrameStatsFile, AFileThatCannotBeWrittenIsLoggedAndFramesAreStillCounted) {
  FrameStats stats(&fakeClock);
  // Two folders of this path do not exist, and `open` is expected to fail rather than create them.
  const auto path = file("no-such-folder") / "sub" / "stats.txt";
  EXPECT_FALSE(stats.open(path.string()));
  EXPECT_TRUE(log_.contains("frame statistics: cannot write " + path.string())) << testing::PrintToString(log_.texts());
  // Recording goes on in memory after the failed open, so the 30 ms frame still reaches the
  // summary and counts as over 16.7.
  stats.beginFrame();
  fakeNowMs += 30;
  stats.endFrame();
  EXPECT_EQ(stats.summary().frames, 1u);
  EXPECT_EQ(stats.summary().over16_7Ms, 1u);
}

// A system that spends a known time in each hook it has.
struct TimedSystem : EngineSystem {
  // The amounts differ so that a total shows which hooks ran: 1123 is 1 + 2 for events and UI, two
  // fixed steps of 10, 100 for render and 1000 for audio.
  void pollEvents() override { fakeNowMs += 1; }
  void dispatchUi(Scene&) override { fakeNowMs += 2; }
  void fixedStep(Scene&, float) override { fakeNowMs += 10; }
  void render(Scene&) override { fakeNowMs += 100; }
  void audio(Scene&) override { fakeNowMs += 1000; }
};

class EngineFrameStats : public test::EngineTest {};

TEST_F(EngineFrameStats, TheFrameMarksEachPhaseOfTheContractOrder) {
  // This fixture does not set the clock itself, so the time left by an earlier test is cleared
  // here.
  fakeNowMs = 0;
  TimedSystem timed;
  engine_.addSystem(&timed);
  FrameStats stats(&fakeClock);
  const auto path = test::testTempDir("frame-stats") / "engine.txt";
  ASSERT_TRUE(stats.open(path.string()));
  engine_.setFrameStats(&stats);
  engine_.frame(0.05f);  // two fixed steps of 0.02 s, 0.01 s left over
  engine_.frame(0.005f);  // 0.015 s: none
  // The engine belongs to the fixture and outlives the recorder and the system, which are locals
  // here, so both are detached before the test ends.
  engine_.setFrameStats(nullptr);
  engine_.frame(0.05f);  // not recorded
  engine_.removeSystem(&timed);
  // Closes the file before it is read, as the recorder is still alive at that point.
  stats.close();

  auto rows = frameRows(test::readTestFile(path));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["events"], 3) << "events and the UI's dispatch";
  EXPECT_EQ(rows[0]["physics"], 20);
  EXPECT_EQ(rows[0]["steps"], 2);
  EXPECT_EQ(rows[0]["render_submit"], 100) << "a system's render, when no platform splits it";
  EXPECT_EQ(rows[0]["audio"], 1000);
  EXPECT_EQ(rows[0]["total"], 1123);
  EXPECT_EQ(rows[1]["physics"], 0);
  EXPECT_EQ(rows[1]["steps"], 0);
  // The second frame has no fixed step: 3 + 100 + 1000.
  EXPECT_EQ(rows[1]["total"], 1103);
  EXPECT_EQ(stats.frames(), 2u);
}

}  // namespace
}  // namespace bw

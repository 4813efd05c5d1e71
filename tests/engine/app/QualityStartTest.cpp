// The default quality level: measured on the first frames of a map when the
// preferences hold none, kept there, and the player's choice above both.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Engine.h"
#include "engine/app/EngineSettings.h"
#include "engine/app/QualityProbe.h"
#include "engine/log/Log.h"
#include "engine/render/Camera.h"
#include "TempDir.h"

namespace bw::test {
namespace {

// Feeds frames costing costMs[level] at whatever level the probe asks for;
// the level it settles on and the frames it took.
struct ProbeRun {
  // Stays -1 if the probe has not settled within the frame limit, so it cannot be mistaken for a
  // level.
  int level = -1;
  int frames = 0;
};
// The cost of each frame depends on the level the probe holds at that moment, so its own decisions
// feed back into what it measures next. The number of costs sets the number of levels.
ProbeRun runProbe(const std::vector<double>& costMs, int startLevel) {
  QualityProbe::Settings s;
  s.levels = static_cast<int>(costMs.size());
  s.startLevel = startLevel;
  QualityProbe probe(s);
  ProbeRun r;
  while (!probe.done() && r.frames < 1000) {
    probe.addFrame(costMs[static_cast<size_t>(probe.level())]);
    ++r.frames;
  }
  r.level = probe.done() ? probe.level() : -1;
  return r;
}

TEST(QualityProbe, SettlesOnTheHighestLevelThatHoldsThirtyFramesASecond) {
  struct Case {
    const char* what;
    std::vector<double> costMs;  // per level, 0 .. 5
    int start, expected;
  };
  // The budget is 1000 / 30 = 33.3 ms. With all cores, for example, the probe starts at 3, finds
  // 40 ms too slow, steps down to 2, where 28 ms fits, and stays there.
  const Case cases[] = {
      {"a GPU: every level holds", {4, 5, 6, 7, 8, 9}, 3, 5},
      {"one core of llvmpipe: only the lowest holds", {30, 55, 90, 160, 180, 300}, 3, 0},
      {"all cores: Medium holds, High does not", {12, 18, 28, 40, 45, 70}, 3, 2},
      {"High holds, Very High does not", {10, 12, 15, 20, 36, 50}, 3, 3},
      {"nothing holds: the lowest level all the same", {80, 90, 100, 110, 120, 130}, 3, 0},
      {"exactly at the budget holds", {10, 20, 1000.0 / 30.0, 50, 60, 70}, 3, 2},
      {"started at the top", {5, 6, 7, 8, 20, 40}, 5, 4},
      {"started at the bottom", {5, 6, 7, 8, 20, 40}, 0, 4},
  };
  for (const Case& c : cases) {
    ProbeRun r = runProbe(c.costMs, c.start);
    EXPECT_EQ(r.level, c.expected) << c.what;
    // Each level visited costs its settling and timed frames, and no level is visited twice.
    EXPECT_LE(r.frames, 6 * 9) << c.what;
  }
}

TEST(QualityProbe, OneHitchDoesNotDecideAndBadTimesAreIgnored) {
  QualityProbe probe;  // starts at 3, budget 33.3 ms
  for (int i = 0; i < 3; ++i) probe.addFrame(900);  // settling: targets made, shaders compiled
  // NaN, -5 and 0 are not counted, which leaves five timed frames.
  for (double ms : {20.0, 20.0, 400.0, std::nan(""), -5.0, 0.0, 20.0, 20.0}) probe.addFrame(ms);
  EXPECT_FALSE(probe.done());
  EXPECT_EQ(probe.level(), 3) << "five frames timed of six";
  probe.addFrame(20);
  // The mean of the six is (5 * 20 + 400) / 6 = 83 ms, well over the budget, so a plain average
  // would have failed this level.
  EXPECT_EQ(probe.level(), 4) << "High held with one hitch among six frames: Very High is tried next";
}

// ---- the engine's start-up ----

class QualityStart : public ::testing::Test {
 protected:
  // The file is named after the running test, so a second call in the same test replaces the first
  // one's text. The stream is a temporary and closes at once, so the text is on disk before an
  // engine reads it.
  std::string prefsPath(const std::string& text) {
    auto dir = testTempDir("quality-start");
    auto path = dir / (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".json");
    std::ofstream(path) << text;
    return path.string();
  }
  std::unique_ptr<Engine> start(const std::string& prefs, bool measure) {
    EngineConfig c;
    c.loadTemplates = false;
    c.prefsPath = prefs;
    c.measureQuality = measure;
    return std::make_unique<Engine>(c);
  }
  // The probe counts frames only once the scene has a camera, so tests that measure must call this
  // first.
  static void addCamera(Engine& e) {
    e.scenes().setActive(std::make_unique<Scene>("Map", 5));
    e.scene().createObject("Camera")->addComponent<Camera>();
  }
  LogCapture log_;
};

TEST_F(QualityStart, AMachineTooSlowForHighSettlesLowerAndKeepsItForTheNextStart) {
  const std::string prefs = prefsPath("{}");
  {
    auto e = start(prefs, true);
    ASSERT_TRUE(e->measuringQuality());
    EXPECT_EQ(e->qualityLevel(), 3);
    // A menu without a 3D view costs nothing to draw: its frames say nothing.
    e->scenes().setActive(std::make_unique<Scene>("Menu", 1));
    for (int i = 0; i < 40; ++i) e->frame(0.005f);
    EXPECT_TRUE(e->measuringQuality());
    EXPECT_EQ(e->qualityLevel(), 3);
    // The map: every level but the lowest takes 60 ms.
    addCamera(*e);
    for (int i = 0; i < 200 && e->measuringQuality(); ++i) e->frame(e->qualityLevel() == 0 ? 0.02f : 0.06f);
    EXPECT_FALSE(e->measuringQuality());
    EXPECT_EQ(e->qualityLevel(), 0);
    EXPECT_EQ(e->prefs().getInt(settings::measuredQuality.key, -1), 0);
    EXPECT_FALSE(e->prefs().hasKey(settings::quality.key)) << "a measurement is no choice of the player's";
    EXPECT_TRUE(log_.contains("quality: Very Low"));
  }
  auto again = start(prefs, true);
  EXPECT_FALSE(again->measuringQuality()) << "measured once, kept";
  EXPECT_EQ(again->qualityLevel(), 0);
}

// Frames just within 30 fps on the first frames of a map run slower once
// the view turns and the build grows: a level is kept only when it leaves a
// quarter of the frame to spare.
TEST_F(QualityStart, ALevelBarelyHoldingThirtyFramesASecondIsNotKept) {
  struct Case {
    float highMs;  // High and above; Medium and below take 12 ms
    int expected;
  };
  for (const Case c : {Case{0.031f, 2}, Case{0.0275f, 2}, Case{0.0245f, 5}}) {
    auto e = start(prefsPath("{}"), true);
    addCamera(*e);
    for (int i = 0; i < 200 && e->measuringQuality(); ++i) e->frame(e->qualityLevel() >= 3 ? c.highMs : 0.012f);
    EXPECT_FALSE(e->measuringQuality());
    EXPECT_EQ(e->qualityLevel(), c.expected) << c.highMs * 1000 << " ms at High";
  }
}

TEST_F(QualityStart, TheLevelChosenInTheSettingsWinsOverTheMeasuredOne) {
  auto e = start(prefsPath(R"({"QualityLevelMeasured": 1, "QualityLevel": 4})"), true);
  EXPECT_FALSE(e->measuringQuality());
  EXPECT_EQ(e->qualityLevel(), 4);
  auto measuredOnly = start(prefsPath(R"({"QualityLevelMeasured": 1})"), true);
  EXPECT_EQ(measuredOnly->qualityLevel(), 1);
}

TEST_F(QualityStart, AChoiceDuringTheMeasurementEndsItAndIsKept) {
  const std::string prefs = prefsPath("{}");
  auto e = start(prefs, true);
  addCamera(*e);
  for (int i = 0; i < 5; ++i) e->frame(0.1f);
  ASSERT_TRUE(e->measuringQuality());
  e->chooseQualityLevel(5);
  for (int i = 0; i < 60; ++i) e->frame(0.1f);
  EXPECT_EQ(e->qualityLevel(), 5) << "slow frames after the choice change nothing";
  EXPECT_FALSE(e->prefs().hasKey(settings::measuredQuality.key));
  EXPECT_EQ(start(prefs, true)->qualityLevel(), 5);
}

TEST_F(QualityStart, LevelsInThePreferencesThatAreNoLevelAreLoggedAndLeftOut) {
  // Above the range, below it and of the wrong type: each is treated as if the key were absent, so
  // the start level is 3 and measuring begins.
  for (const char* text : {R"({"QualityLevel": 9})", R"({"QualityLevel": -1})", R"({"QualityLevel": "High"})"}) {
    LogCapture log;
    auto e = start(prefsPath(text), true);
    EXPECT_TRUE(log.contains("QualityLevel is not a quality level")) << text;
    EXPECT_TRUE(e->measuringQuality()) << text << ": measured as if none were kept";
    EXPECT_EQ(e->qualityLevel(), 3) << text;
  }
}

TEST_F(QualityStart, AHeadlessRunKeepsItsLevel) {
  auto e = start(prefsPath("{}"), false);
  addCamera(*e);
  for (int i = 0; i < 100; ++i) e->frame(0.2f);
  EXPECT_FALSE(e->measuringQuality());
  EXPECT_EQ(e->qualityLevel(), 3);
  EXPECT_FALSE(e->prefs().hasKey(settings::measuredQuality.key));
}

}  // namespace
}  // namespace bw::test

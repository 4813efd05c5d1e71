// A load is no game time: what the frame loop measures across a scene load
// (the scene built, a save read in awake, the first drawing) does not go into
// the fixed steps. The frame after a load steps at most once and nothing is
// caught up after it; while the freshly loaded world's steps take longer than
// they simulate, frames step once (for a second of game time at most); a long
// frame without a load still steps up to the cap. Headless frames, whose time
// is given rather than measured, keep it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "engine/EngineFixture.h"

namespace bw::test {
namespace {

// The frame loop's clock, seconds: the loop below reads it as the program's
// main loop reads the steady clock, and slow loads move it on.
double loopClock = 0;

// A costly load: the clock moves on by `seconds` while the scene is built,
// as a large save read in awake does.
class SlowToLoad : public Component {
  BW_COMPONENT(SlowToLoad)
 public:
  float seconds = 0;
  void awake() override { loopClock += seconds; }
};
BW_REFLECT(SlowToLoad, Component, field("seconds", &SlowToLoad::seconds))

// A freshly loaded world that settles slowly: each of its first `heavy_steps`
// fixed steps takes `step_cost` seconds of the loop's clock.
class HeavySteps : public Component {
  BW_COMPONENT(HeavySteps)
 public:
  int heavy_steps = 0;
  float step_cost = 0;
  void fixedUpdate() override {
    if (heavy_steps <= 0) return;
    --heavy_steps;
    loopClock += step_cost;
  }
};
BW_REFLECT(HeavySteps, Component, field("heavy_steps", &HeavySteps::heavy_steps),
           field("step_cost", &HeavySteps::step_cost))

// Counts the fixed steps it sees; the count is kept in one place across scenes.
std::vector<int>* stepLog = nullptr;
class StepCounter : public Component {
  BW_COMPONENT(StepCounter)
 public:
  void fixedUpdate() override {
    if (stepLog) ++stepLog->back();
  }
};
BW_REFLECT(StepCounter, Component)

// Frames timed as a window's are: the loop measures them on its clock.
EngineConfig windowedConfig() {
  EngineConfig c = headlessConfig();
  c.headless = false;
  return c;
}

class SceneLoads : public EngineTest {
 protected:
  explicit SceneLoads(EngineConfig config) : EngineTest(std::move(config)) {
    const auto dir = testTempDir("scene-load-time");
    writeScene(dir / "Quick.json", "Quick", 2, 0);
    writeScene(dir / "Slow.json", "Slow", 3, 1.5f);
    // 10,000 boxes just loaded, all awake: 25 steps of 40 ms until they sleep.
    writeScene(dir / "Settling.json", "Settling", 4, 0.1f, 25, 0.04f);
    writeScene(dir / "NeverKeepsPace.json", "NeverKeepsPace", 6, 0.1f, 1 << 20, 0.04f);
    engine_.scenes().scanFolder(dir.string());
    engine_.setClock([] { return loopClock * 1000.0; });
    stepLog = &steps_;
    loopClock = 0;
  }
  ~SceneLoads() override { stepLog = nullptr; }

  static void writeScene(const std::filesystem::path& path, const std::string& name, int index, float loadSeconds,
                         int heavySteps = 0, float stepCost = 0) {
    std::ofstream(path) << R"({"name": ")" << name << R"(", "build_index": )" << index
                        << R"(, "objects": [{"name": "Clock", "components": [{"type": "StepCounter"},
                           {"type": "SlowToLoad", "fields": {"seconds": )"
                        << loadSeconds << R"(}}, {"type": "HeavySteps", "fields": {"heavy_steps": )" << heavySteps
                        << R"(, "step_cost": )" << stepCost << "}}]}]}";
  }

  // One frame as the program runs it: its time is the clock's advance since
  // the last frame began, then `work` seconds pass inside it.
  void frame(double work = 0.02) {
    steps_.push_back(0);
    const double now = loopClock;
    engine_.frame(static_cast<float>(now - last_));
    last_ = now;
    loopClock += work;
  }
  // The fixed steps of the last `n` frames.
  std::vector<int> lastSteps(size_t n) const { return {steps_.end() - static_cast<long>(n), steps_.end()}; }

  std::vector<int> steps_;
  double last_ = 0;
};

class SceneLoadTime : public SceneLoads {
 protected:
  SceneLoadTime() : SceneLoads(windowedConfig()) {}
};
class HeadlessSceneLoadTime : public SceneLoads {
 protected:
  HeadlessSceneLoadTime() : SceneLoads(headlessConfig()) {}
};

TEST_F(SceneLoadTime, TheFrameAfterASlowLoadStepsOnceAndNothingIsCaughtUp) {
  ASSERT_TRUE(engine_.scenes().loadScene("Quick"));
  frame();  // the load takes effect at the end of this frame
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(lastSteps(5), std::vector<int>(5, 1));

  ASSERT_TRUE(engine_.scenes().loadScene("Slow"));
  frame();  // builds Slow: 1.5 s go by inside it
  EXPECT_EQ(engine_.scenes().activeName(), "Slow");
  const double before = engine_.time().time();
  for (int i = 0; i < 5; ++i) frame();
  // 1.5 s would be capped to 1/3 s: 16 steps in the first frame, 17 without
  // the cap on the game clock.
  EXPECT_EQ(lastSteps(5), std::vector<int>(5, 1));
  EXPECT_NEAR(engine_.time().time() - before, 5 * 0.02, 1e-4) << "the load counted as game time";
}

TEST_F(SceneLoadTime, LoadsEveryWayCountAtMostOneStep) {
  struct Case {
    const char* how;
    float timeScale;
    double frameWork;  // s a frame takes after the load
  };
  // A frame longer than a step (0.05 s: two or three steps a frame once the
  // load is past), fast time (two steps of game time a 0.02 s frame) and
  // slow motion.
  for (const Case& c : {Case{"loadScene", 1, 0.02}, Case{"loadNow", 1, 0.02}, Case{"loadScene", 1, 0.05},
                        Case{"loadScene", 2, 0.02}, Case{"loadNow", 0.25f, 0.02}}) {
    SCOPED_TRACE(std::string(c.how) + " at time scale " + std::to_string(c.timeScale) + ", frames of " +
                 std::to_string(c.frameWork) + " s");
    engine_.time().setTimeScale(c.timeScale);
    if (std::string(c.how) == "loadNow") {
      ASSERT_TRUE(engine_.scenes().loadNow("Slow"));
    } else {
      ASSERT_TRUE(engine_.scenes().loadScene("Slow"));
      frame();
    }
    frame(c.frameWork);
    EXPECT_LE(steps_.back(), 1);
    // From then on the frames' own time steps as before.
    frame(c.frameWork);
    const int expected = static_cast<int>(c.frameWork * c.timeScale / 0.02 + 1e-6);
    EXPECT_GE(steps_.back(), expected);
    EXPECT_LE(steps_.back(), expected + 1);
  }
}

TEST_F(SceneLoadTime, AWorldSettlingAfterALoadIsNotCaughtUp) {
  ASSERT_TRUE(engine_.scenes().loadScene("Settling"));
  frame(0.025);  // the load frame
  const double before = engine_.time().time();
  for (int i = 0; i < 40; ++i) frame(0.025);  // 25 ms of drawing a frame
  // Each heavy step makes its frame 65 ms long: caught up, the next frames
  // would step 3, 7, 16 times, each longer than the last.
  const std::vector<int> after = lastSteps(40);
  EXPECT_EQ(std::vector<int>(after.begin(), after.begin() + 26), std::vector<int>(26, 1))
      << "the 25 heavy steps and the first light one, one a frame";
  EXPECT_LE(*std::max_element(after.begin(), after.end()), 2) << "25 ms frames after: one step, now and then two";
  int stepped = 0;
  for (int n : after) stepped += n;
  EXPECT_NEAR(engine_.time().time() - before, stepped * 0.02, 0.02) << "game time runs with the physics";
  frame(0.05);
  frame(0.05);
  EXPECT_GE(steps_.back(), 2) << "settled: frames step by their own time again";
}

TEST_F(SceneLoadTime, SettlingLastsASecondAtMost) {
  ASSERT_TRUE(engine_.scenes().loadScene("NeverKeepsPace"));
  frame(0.025);
  for (int i = 0; i < 45; ++i) frame(0.025);
  EXPECT_EQ(lastSteps(45), std::vector<int>(45, 1));
  for (int i = 0; i < 15; ++i) frame(0.025);
  EXPECT_GE(steps_.back(), 2) << "a world that never keeps pace is caught up again, as without a load";
}

TEST_F(SceneLoadTime, APausedGameStopsSettlingAfterASecondOfFrames) {
  ASSERT_TRUE(engine_.scenes().loadScene("NeverKeepsPace"));
  frame(0.05);
  engine_.time().setTimeScale(0);  // paused at once: no step ever tells that the physics keeps pace
  frame(0.05);
  EXPECT_NEAR(engine_.time().unscaledDeltaTime(), 0.02, 1e-6);
  for (int i = 0; i < 60; ++i) frame(0.05);
  EXPECT_NEAR(engine_.time().unscaledDeltaTime(), 0.05, 1e-6) << "a paused menu's frames count their own time again";
}

TEST_F(HeadlessSceneLoadTime, HeadlessFramesKeepTheTimeTheyAreGivenAfterALoad) {
  // No clock measures them, so no load is in their time (--dt 0.05).
  ASSERT_TRUE(engine_.scenes().loadScene("Quick"));
  frame(0.05);
  frame(0.05);
  EXPECT_EQ(steps_.back(), 2);
  frame(0.05);
  EXPECT_EQ(steps_.back(), 3);
}

TEST_F(SceneLoadTime, ALongFrameWithoutALoadIsStillCaughtUpToTheCap) {
  ASSERT_TRUE(engine_.scenes().loadScene("Quick"));
  frame();
  frame();
  frame(1.0);  // a hitch of the machine's, no load
  frame();
  EXPECT_EQ(steps_.back(), 16);  // 1/3 s of fixed steps
}

}  // namespace
}  // namespace bw::test

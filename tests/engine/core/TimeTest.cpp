/*
 * Checks how the engine's clock drives fixed steps, waiting routines, delayed calls and delayed
 * destruction. Each test gives frames() an exact frame length and then counts what a Waiter
 * component recorded. Time scale, the frame cap and the remainder carried between frames all feed
 * into those counts, so the frame lengths cannot be changed without working out the expected
 * numbers again.
 */
#include <gtest/gtest.h>

#include "CoreFixture.h"

namespace bw::test {

// Records how far its routines got and how often it was called. Ping is registered as an operation
// below because invoke() finds it by name.
class Waiter : public Component {
  BW_COMPONENT(Waiter)
 public:
  std::vector<std::string> log;
  int fixedSteps = 0;
  int pings = 0;
  void fixedUpdate() override { ++fixedSteps; }
  void Ping() { ++pings; }
  Routine waitSeconds(float s) {
    log.push_back("begin");
    co_await WaitForSeconds{s};
    log.push_back("after seconds");
  }
  Routine waitFrames() {
    log.push_back("f0");
    co_await WaitFrame{};
    log.push_back("f1");
    co_await WaitFrame{};
    log.push_back("f2");
  }
};
BW_REFLECT(Waiter, Component, op("Ping", &Waiter::Ping))

TEST_F(CoreTest, ScenesTheEngineMakesRunByItsClock) {
  EXPECT_EQ(scene().clock(), &engine_.time());
  auto own = std::make_unique<Scene>("Own");
  EXPECT_EQ(own->clock(), nullptr);  // a scene standing alone has no clock
  Scene* raw = own.get();
  // Ownership moves to the engine here; the raw pointer taken before the move still reaches the
  // scene.
  engine_.scenes().setActive(std::move(own));
  EXPECT_EQ(raw->clock(), &engine_.time());
}

TEST_F(CoreTest, FixedStepsAccumulateScaledTime) {
  auto* w = scene().createObject("W")->addComponent<Waiter>();
  frames(1, 0.01f);
  EXPECT_EQ(w->fixedSteps, 0);
  frames(1, 0.01f);
  EXPECT_EQ(w->fixedSteps, 1);
  frames(1, 0.07f);  // 0.07 carries one step's remainder
  // The step is 0.02 s: the total of 0.09 s gives four steps and leaves 0.01 s.
  EXPECT_EQ(w->fixedSteps, 4);
  engine_.time().setTimeScale(0.5f);
  frames(4, 0.02f);
  // Four frames of 0.02 s at half scale add 0.04 s to the 0.01 s left over, which makes two more
  // steps and leaves 0.01 s again.
  EXPECT_EQ(w->fixedSteps, 6);
  frames(1, 5.0f);  // capped at 1/3 s before scaling: 0.1666 s
  // 0.1666 s plus the 0.01 s left over holds eight whole steps, and 6 + 8 = 14.
  EXPECT_EQ(w->fixedSteps, 14);
  EXPECT_NEAR(engine_.time().deltaTime(), 1.0f / 6.0f, 1e-6);
}

TEST_F(CoreTest, TimeScaleZeroHoldsFixedStepsAndScaledWaits) {
  auto* w = scene().createObject("W")->addComponent<Waiter>();
  w->startRoutine(w->waitSeconds(0.5f));
  EXPECT_EQ(w->log, (std::vector<std::string>{"begin"}));  // runs at once up to its wait
  w->invoke("Ping", 0.25f);
  engine_.time().setTimeScale(0.0f);
  frames(120, 0.02f);
  EXPECT_EQ(w->fixedSteps, 0);
  EXPECT_EQ(w->log.size(), 1u);
  EXPECT_EQ(w->pings, 0);
  engine_.time().setTimeScale(-1.0f);  // refused
  EXPECT_EQ(engine_.time().timeScale(), 0.0f);
  engine_.time().setTimeScale(1.0f);
  // 13 frames make 0.26 s of scaled time, past the 0.25 s call but short of the 0.5 s wait. The
  // next 13 reach 0.52 s. The 120 frames at scale zero count for nothing.
  frames(13, 0.02f);
  EXPECT_EQ(w->pings, 1);
  EXPECT_EQ(w->log.size(), 1u);
  frames(13, 0.02f);
  EXPECT_EQ(w->log.back(), "after seconds");
  EXPECT_EQ(w->pings, 1);
}

TEST_F(CoreTest, FrameWaitsResumeOncePerFrame) {
  auto* w = scene().createObject("W")->addComponent<Waiter>();
  w->startRoutine(w->waitFrames());
  EXPECT_EQ(w->log, (std::vector<std::string>{"f0"}));
  frames(1);
  EXPECT_EQ(w->log, (std::vector<std::string>{"f0", "f1"}));
  frames(1);
  EXPECT_EQ(w->log.back(), "f2");
}

TEST_F(CoreTest, RoutinesStopWithTheirObject) {
  GameObject* o = scene().createObject("W");
  auto* w = o->addComponent<Waiter>();
  w->startRoutine(w->waitFrames());
  // Deactivating ends the routine for good; activating the object again does not resume it.
  o->setActive(false);
  o->setActive(true);
  frames(3);
  EXPECT_EQ(w->log, (std::vector<std::string>{"f0"}));
  w->log.clear();
  w->startRoutine(w->waitSeconds(0.1f));
  Ref<Waiter> ref(w);
  std::vector<std::string>* log = &w->log;
  scene().destroy(o);
  frames(1);
  EXPECT_FALSE(ref);
  // Had the routine resumed into its destroyed component, this would crash
  // under the sanitizers or append to freed memory; it must simply be gone.
  frames(30);
  (void)log;
}

TEST_F(CoreTest, DelayedCallByNameAndDelayedDestruction) {
  GameObject* o = scene().createObject("W");
  auto* w = o->addComponent<Waiter>();
  Ref<GameObject> ref(o);
  w->invoke("Ping", 0.1f);
  w->invoke("Nope", 0.1f);
  // The unknown name is reported by invoke() itself, before any frame has run.
  EXPECT_TRUE(log_.contains("no operation \"Nope\""));
  scene().destroy(o, 0.3f);
  frames(5, 0.02f);
  // The call is not yet made after five frames of 0.02 s and lands on the sixth. The 0.3 s
  // destruction likewise comes on the sixteenth frame, not the fifteenth.
  EXPECT_EQ(w->pings, 0);
  frames(1, 0.02f);
  EXPECT_EQ(w->pings, 1);
  frames(9, 0.02f);
  EXPECT_TRUE(ref);
  frames(1, 0.02f);
  EXPECT_FALSE(ref);
}

}  // namespace bw::test

// The event type: what a call runs when its listeners change during the call
// (added, removed, cleared, a nested call, the event destroyed), and that the
// calls set in a scene file outlive the listeners the game adds at run time.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/EngineFixture.h"
#include "engine/scene/Event.h"

namespace bw::test {

// A scene-file target: counts its rings.
struct EventBell : Component {
  BW_COMPONENT(EventBell)

 public:
  int rings = 0;
  int lastValue = -1;
  void Ring() { ++rings; }
  void RingWith(int v) {
    ++rings;
    lastValue = v;
  }
};
BW_REFLECT(EventBell, Component, op("Ring", &EventBell::Ring), op("RingWith", &EventBell::RingWith))

// A component with events of its own, set in the scene file.
struct EventSource : Component {
  BW_COMPONENT(EventSource)

 public:
  Event<> onPress;
  Event<int> onNumber;
};
BW_REFLECT(EventSource, Component, field("onPress", &EventSource::onPress), field("onNumber", &EventSource::onNumber))

namespace {

using Heard = std::vector<std::string>;

TEST(EventRule, AListenerAddedDuringACallFirstRunsOnTheNextCall) {
  Event<int> event;
  Heard heard;
  bool added = false;
  event.addListener([&](int n) {
    heard.push_back("a" + std::to_string(n));
    if (!added) {
      added = true;
      event.addListener([&](int m) { heard.push_back("new" + std::to_string(m)); });
    }
  });
  event.addListener([&](int n) { heard.push_back("b" + std::to_string(n)); });
  event.invoke(1);
  EXPECT_EQ(heard, (Heard{"a1", "b1"}));
  EXPECT_EQ(event.listenerCount(), 3u) << "counted as soon as it is added";
  heard.clear();
  event.invoke(2);
  EXPECT_EQ(heard, (Heard{"a2", "b2", "new2"}));
}

TEST(EventRule, AListenerRemovingItselfLeavesTheOthersToRun) {
  Event<int> event;
  Heard heard;
  int self = 0;
  event.addListener([&](int n) { heard.push_back("a" + std::to_string(n)); });
  self = event.addListener([&](int n) {
    heard.push_back("self" + std::to_string(n));
    event.removeListener(self);
    event.removeListener(self);  // a second removal of the same id does nothing
  });
  event.addListener([&](int n) { heard.push_back("c" + std::to_string(n)); });
  event.addListener([&](int n) { heard.push_back("d" + std::to_string(n)); });
  event.invoke(1);
  EXPECT_EQ(heard, (Heard{"a1", "self1", "c1", "d1"})) << "the one after the removed one is not skipped";
  EXPECT_EQ(event.listenerCount(), 3u);
  heard.clear();
  event.invoke(2);
  EXPECT_EQ(heard, (Heard{"a2", "c2", "d2"}));
}

// Listener `killer` at position `at` of four removes the one at `victim`.
TEST(EventRule, AListenerRemovedByAnotherIsNotCalledOnceRemoved) {
  struct Case {
    int killer, victim;
    Heard firstCall;
  };
  const Case cases[] = {
      {0, 2, {"0", "1", "3"}},       // not yet reached: skipped in this call
      {0, 3, {"0", "1", "2"}},       // the last one
      {2, 1, {"0", "1", "2", "3"}},  // already called: this call is unchanged
      {1, 2, {"0", "1", "3"}},       // the very next one
  };
  for (const Case& c : cases) {
    Event<> event;
    Heard heard;
    std::vector<int> ids(4);
    for (int i = 0; i < 4; ++i) {
      ids[i] = event.addListener([&, i] {
        heard.push_back(std::to_string(i));
        if (i == c.killer) event.removeListener(ids[c.victim]);
      });
    }
    event.invoke();
    EXPECT_EQ(heard, c.firstCall) << "killer " << c.killer << ", victim " << c.victim;
    heard.clear();
    event.invoke();
    Heard second;
    for (int i = 0; i < 4; ++i)
      if (i != c.victim) second.push_back(std::to_string(i));
    EXPECT_EQ(heard, second) << "killer " << c.killer << ", victim " << c.victim;
  }
}

TEST(EventRule, ClearingDuringACallStopsTheRestAndTakesListenersAddedAfter) {
  Event<> event;
  Heard heard;
  event.addListener([&] { heard.push_back("a"); });
  event.addListener([&] {
    heard.push_back("clear");
    event.removeAllListeners();
    // The death menu's way: drop what the game added and put in one new action.
    event.addListener([&] { heard.push_back("restart"); });
  });
  event.addListener([&] { heard.push_back("c"); });
  event.invoke();
  EXPECT_EQ(heard, (Heard{"a", "clear"}));
  EXPECT_EQ(event.listenerCount(), 1u);
  heard.clear();
  event.invoke();
  EXPECT_EQ(heard, (Heard{"restart"}));
}

TEST(EventRule, ANestedCallSeesTheListAsItIsWhenItStarts) {
  Event<int> event;
  Heard heard;
  int cId = 0;
  event.addListener([&](int depth) {
    heard.push_back("a" + std::to_string(depth));
    if (depth == 0) event.invoke(1);
  });
  event.addListener([&](int depth) {
    heard.push_back("b" + std::to_string(depth));
    if (depth == 1) {
      event.removeListener(cId);  // in the nested call: gone for the outer call too
      event.addListener([&](int d) { heard.push_back("late" + std::to_string(d)); });
    }
  });
  cId = event.addListener([&](int depth) { heard.push_back("c" + std::to_string(depth)); });
  event.invoke(0);
  EXPECT_EQ(heard, (Heard{"a0", "a1", "b1", "b0"}));
  heard.clear();
  event.invoke(2);
  EXPECT_EQ(heard, (Heard{"a2", "b2", "late2"}));
  EXPECT_EQ(event.listenerCount(), 3u);
}

TEST(EventRule, AnEventDestroyedByItsOwnListenerEndsTheCallSafely) {
  for (const bool nested : {false, true}) {
    auto event = std::make_unique<Event<int>>();
    Heard heard;
    event->addListener([&](int depth) {
      heard.push_back("a" + std::to_string(depth));
      if (nested && depth == 0) {
        event->invoke(1);
        heard.push_back("back");
      }
    });
    event->addListener([&](int depth) {
      heard.push_back("b" + std::to_string(depth));
      event.reset();  // frees the event and this very listener
    });
    event->addListener([&](int depth) { heard.push_back("c" + std::to_string(depth)); });
    event->invoke(0);
    EXPECT_EQ(event, nullptr);
    EXPECT_EQ(heard, nested ? (Heard{"a0", "a1", "b1", "back"}) : (Heard{"a0", "b0"})) << "nested " << nested;
  }
}

class SceneEventTest : public EngineTest {
 protected:
  void SetUp() override {
    build(R"({"objects": [
      {"name": "Bell", "components": [{"type": "EventBell"}]},
      {"name": "Source", "components": [{"type": "EventSource", "fields": {
        "onPress": [{"target": "Bell", "component": "EventBell", "operation": "Ring"}],
        "onNumber": [{"target": "Bell", "component": "EventBell", "operation": "RingWith"}]}}]}]})");
    bell_ = scene().find("Bell")->getComponent<EventBell>();
    source_ = scene().find("Source")->getComponent<EventSource>();
    ASSERT_NE(bell_, nullptr);
    ASSERT_NE(source_, nullptr);
  }
  json written() const { return FieldCodec<Event<>>::write(source_->onPress, WriteContext{}); }
  EventBell* bell_ = nullptr;
  EventSource* source_ = nullptr;
};

TEST_F(SceneEventTest, TheScenesCallsSurviveTheGameRemovingItsListeners) {
  const json before = written();
  int added = 0;
  source_->onPress.addListener([&] { ++added; });
  source_->onPress.addListener([&] { ++added; });
  source_->onPress.invoke();
  EXPECT_EQ(bell_->rings, 1);
  EXPECT_EQ(added, 2);

  source_->onPress.removeAllListeners();
  EXPECT_EQ(source_->onPress.listenerCount(), 0u);
  source_->onPress.invoke();
  EXPECT_EQ(bell_->rings, 2) << "the scene file's call stays";
  EXPECT_EQ(added, 2);
  EXPECT_EQ(written(), before) << "and is written as it was read";

  // Cleared from inside the call, as the death menu does on its own button.
  source_->onPress.addListener([&] {
    source_->onPress.removeAllListeners();
    source_->onPress.addListener([&] { added += 10; });
  });
  source_->onPress.invoke();
  source_->onPress.invoke();
  EXPECT_EQ(bell_->rings, 4);
  EXPECT_EQ(added, 12);
  EXPECT_EQ(written(), before);
}

TEST_F(SceneEventTest, TheScenesCallsRunFirstAndTakeTheEventsValue) {
  Heard heard;
  source_->onNumber.addListener([&](int n) { heard.push_back("listener " + std::to_string(bell_->lastValue) + " " + std::to_string(n)); });
  source_->onNumber.invoke(7);
  EXPECT_EQ(bell_->lastValue, 7);
  EXPECT_EQ(heard, (Heard{"listener 7 7"})) << "the scene's call ran before the run-time listener";
}

}  // namespace
}  // namespace bw::test

// Stopping what a component waits for: stopAllRoutines ends its routines
// (frame waits, waits of seconds) and its delayed calls; cancelInvoke drops
// its delayed calls of one operation. Neither reaches another component,
// not even one on the same object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreFixture.h"

namespace bw::test {

namespace {

class Sleeper : public Component {
  BW_COMPONENT(Sleeper)
 public:
  int frameWakes = 0;     // resumptions of the frame-wait loop
  int secondsWakes = 0;   // resumptions of the seconds-wait loop
  int pings = 0, pongs = 0;
  // Run by a delayed call: what it does to its own waits or to another's.
  Sleeper* stopOnPing = nullptr;
  std::string cancelOnPing;

  void Ping() {
    ++pings;
    if (stopOnPing) stopOnPing->stopAllRoutines();
    if (!cancelOnPing.empty()) cancelInvoke(cancelOnPing);
  }
  void Pong() { ++pongs; }

  Routine everyFrame() {
    for (;;) {
      co_await WaitFrame{};
      ++frameWakes;
    }
  }
  Routine everyFewFrames() {
    for (;;) {
      co_await WaitForSeconds{0.09f};  // wakes every fifth frame of 0.02 s
      ++secondsWakes;
    }
  }
  // Both kinds of routine and a delayed call of each operation.
  void startAll() {
    startRoutine(everyFrame());
    startRoutine(everyFewFrames());
    invoke("Ping", 0.19f);
    invoke("Pong", 0.19f);
  }
};
BW_REFLECT(Sleeper, Component, op("Ping", &Sleeper::Ping), op("Pong", &Sleeper::Pong))

struct Seen {
  int frameWakes, secondsWakes, pings, pongs;
  bool operator==(const Seen&) const = default;
};
Seen seen(const Sleeper& s) { return {s.frameWakes, s.secondsWakes, s.pings, s.pongs}; }
std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << "{frames " << s.frameWakes << ", seconds " << s.secondsWakes << ", pings " << s.pings << ", pongs "
            << s.pongs << "}";
}

}  // namespace

class StoppingWaits : public CoreTest {
 protected:
  StoppingWaits() {
    GameObject* shared = scene().createObject("Shared");
    stopped_ = shared->addComponent<Sleeper>();
    neighbour_ = shared->addComponent<Sleeper>();
    other_ = scene().createObject("Other")->addComponent<Sleeper>();
    for (Sleeper* s : {stopped_, neighbour_, other_}) s->startAll();
  }
  // 0.5 s of game time in frames of 0.02 s.
  void halfASecond() { frames(25, 0.02f); }

  Sleeper* stopped_ = nullptr;
  Sleeper* neighbour_ = nullptr;  // on the same object
  Sleeper* other_ = nullptr;      // on another object
};

TEST_F(StoppingWaits, StopAllRoutinesEndsTheWaitsAndDelayedCallsOfThatComponentOnly) {
  frames(2, 0.02f);
  const Seen before = seen(*stopped_);
  EXPECT_EQ(before, (Seen{2, 0, 0, 0}));
  stopped_->stopAllRoutines();
  halfASecond();
  EXPECT_EQ(seen(*stopped_), before) << "nothing it waited for comes back";
  for (Sleeper* s : {neighbour_, other_}) EXPECT_EQ(seen(*s), (Seen{27, 5, 1, 1})) << s->gameObject().name();

  // Stopping is not a lock: what it starts afterwards runs.
  stopped_->startAll();
  halfASecond();
  EXPECT_EQ(seen(*stopped_), (Seen{27, 5, 1, 1}));
}

TEST_F(StoppingWaits, CancelInvokeDropsTheNamedDelayedCallsOfThatComponentOnly) {
  stopped_->invoke("Ping", 0.29f);  // a second pending call of the same name
  stopped_->cancelInvoke("Ping");
  stopped_->cancelInvoke("Nothing");  // no such call: nothing happens
  halfASecond();
  EXPECT_EQ(stopped_->pings, 0) << "every pending call of that name goes";
  EXPECT_EQ(stopped_->pongs, 1) << "another operation's call stays";
  EXPECT_EQ(stopped_->frameWakes, 25) << "routines are not delayed calls";
  EXPECT_EQ(stopped_->secondsWakes, 5);
  for (Sleeper* s : {neighbour_, other_}) EXPECT_EQ(seen(*s), (Seen{25, 5, 1, 1})) << s->gameObject().name();
}

// A delayed call that stops or cancels what falls due in the same frame: the
// stopped call does not run after all, though it was already due.
TEST_F(StoppingWaits, WhatADelayedCallStopsInItsOwnFrameDoesNotRun) {
  struct Case {
    const char* what;
    bool stop;  // stopAllRoutines of the neighbour, else cancelInvoke("Pong") of itself
  };
  for (const Case& c : {Case{"stopAllRoutines of another", true}, Case{"cancelInvoke of its own", false}}) {
    SCOPED_TRACE(c.what);
    GameObject* obj = scene().createObject("SameFrame");
    auto* caller = obj->addComponent<Sleeper>();
    auto* callee = obj->addComponent<Sleeper>();
    if (c.stop)
      caller->stopOnPing = callee;
    else
      caller->cancelOnPing = "Pong";
    // Ping is asked for first, so it runs first among the calls due together.
    caller->invoke("Ping", 0.09f);
    (c.stop ? callee : caller)->invoke("Pong", 0.09f);
    halfASecond();
    EXPECT_EQ(caller->pings, 1);
    EXPECT_EQ((c.stop ? callee : caller)->pongs, 0);
    scene().destroy(obj);
    frames(1);
  }
}

}  // namespace bw::test

// Islands are made of bodies that touch: a settled stack falls asleep beside
// a body that moves without touching it, and still wakes before anything
// passes into it (a box thrown at it, a slow push), and a body whose
// support goes does not stay asleep in the air.
#include <algorithm>
#include <functional>
#include <string>

#include "PhysicsFixture.h"

namespace bw::physics_test {
namespace {

class TouchIslands : public PhysicsTest {
 protected:
  // A 1 m, 20 kg box on the ground at `at` and a 0.5 m, 5 kg one on it.
  struct Stack {
    Rigidbody* bottom;
    Rigidbody* top;
  };
  Stack stack(const Vec3& at) {
    return {box("Bottom", at + Vec3{0, 0.5f, 0}, {1, 1, 1}, dynamic(20))->getComponent<Rigidbody>(),
            box("Top", at + Vec3{0, 1.25f, 0}, {0.5f, 0.5f, 0.5f}, dynamic(5))->getComponent<Rigidbody>()};
  }
  static Vec3 at(Rigidbody* r) { return r->gameObject().transform().position(); }
};

TEST_F(TouchIslands, AStackSleepsBesideABodyMovingCloseByThatDoesNotTouchIt) {
  ground();
  Stack s = stack({0, 0, 0});
  // A box floating 3 cm off the bottom box's +x face, sliding slowly up and
  // down along it for good: the two boxes' bounds overlap all the while.
  Rigidbody* mover = box("Mover", {0.78f, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, floating(3))->getComponent<Rigidbody>();
  for (int i = 0; i < 200; ++i) {
    mover->setVelocity({0, (i / 25) % 2 ? -0.4f : 0.4f, 0});
    frames(1);
  }
  EXPECT_FALSE(mover->isSleeping());
  EXPECT_TRUE(s.bottom->isSleeping()) << "the stack sleeps: nothing touches it";
  EXPECT_TRUE(s.top->isSleeping());
}

TEST_F(TouchIslands, ASleepingStackWakesBeforeAnythingPassesIntoIt) {
  struct Case {
    const char* what;
    std::function<Rigidbody*(const Stack&)> act;  // returns the body sent at the stack
    int frames;
    float bottomMovesAtLeast;  // m along +x
    bool topFalls;             // the top box ends on the ground
  };
  const Case cases[] = {
      {"a box thrown at the top box at 10 m/s knocks it off",
       [this](const Stack& s) {
         RigidbodyDesc d = dynamic(5);
         d.velocity = {10, 0, 0};
         d.useGravity = false;
         return box("Thrown", at(s.top) - Vec3{1.5f, 0, 0}, {0.3f, 0.3f, 0.3f}, d)->getComponent<Rigidbody>();
       },
       100, 0.0f, true},
      {"a 40 kg box pushed at 0.2 m/s into the bottom box shoves the stack",
       [this](const Stack& s) {
         return box("Pusher", at(s.bottom) - Vec3{1.1f, 0, 0}, {1, 1, 1}, dynamic(40))->getComponent<Rigidbody>();
       },
       250, 0.2f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scene().destroyAll();
    frames(1);
    ground();
    Stack s = stack({0, 0, 0});
    frames(150);
    ASSERT_TRUE(s.bottom->isSleeping());
    ASSERT_TRUE(s.top->isSleeping());
    Vec3 bottom0 = at(s.bottom), top0 = at(s.top);
    Rigidbody* sent = c.act(s);
    bool push = std::string(c.what).find("pushed") != std::string::npos;
    float deepest = 0;  // m, how far the pusher got into the bottom box along x
    for (int i = 0; i < c.frames; ++i) {
      if (push) sent->setVelocity({0.2f, sent->velocity().y, 0});
      frames(1);
      if (push) deepest = std::max(deepest, (at(sent).x + 0.5f) - (at(s.bottom).x - 0.5f));
    }
    EXPECT_LT(deepest, 0.02f) << "m: the pusher went that far into the sleeping box";
    EXPECT_GT(at(s.top).x, top0.x) << "the top box went the way it was struck";
    EXPECT_GE(at(s.bottom).x - bottom0.x, c.bottomMovesAtLeast) << "m the bottom box moved";
    if (c.topFalls)
      EXPECT_LT(at(s.top).y, 0.5f) << "m: the top box lies on the ground";
    else
      EXPECT_NEAR(at(s.top).y, top0.y, 0.05f) << "m: the top box rides on the bottom one";
  }
}

}  // namespace
}  // namespace bw::physics_test

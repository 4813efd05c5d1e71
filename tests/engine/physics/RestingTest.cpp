// Stacks and piles settled beside a body that never sleeps (held the way the
// gravity gun holds one), so that their island stays awake: they stay put,
// hold up what is set on them, and answer a blow, the loss of their support
// and what the game does to them as any simulated body does.
#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "PhysicsFixture.h"
#include "engine/physics/CylinderCollider.h"
#include "engine/physics/FixedJoint.h"

namespace bw::physics_test {
namespace {

class Resting : public PhysicsTest {
 protected:
  // A box held hovering at `at` the way the gravity gun holds an object: a
  // speed towards the hold point every frame, tiny once it is there. It
  // hardly moves yet never sleeps, so an island it shares never sleeps as a
  // whole.
  Rigidbody* holdAt(const Vec3& at) {
    Rigidbody* r = box("Held", at, {0.5f, 0.5f, 0.5f}, dynamic(3))->getComponent<Rigidbody>();
    held_.push_back({r, at});
    return r;
  }
  void run(int n) {
    for (int i = 0; i < n; ++i) {
      for (auto& [r, at] : held_)
        r->setVelocity((at - r->gameObject().transform().position()) * 10.0f + Vec3{0, 1e-4f, 0});
      frames(1);
    }
  }
  // A 1 m, 20 kg box on the ground at `at` and a 0.5 m, 5 kg one on it,
  // beside a held box (1 cm off the bottom box's -z side, so in its island).
  struct Stack {
    GameObject* bottom;
    GameObject* top;
    Rigidbody* held;
  };
  Stack stack(const Vec3& at) {
    return {box("Bottom", at + Vec3{0, 0.5f, 0}, {1, 1, 1}, dynamic(20)),
            box("Top", at + Vec3{0, 1.25f, 0}, {0.5f, 0.5f, 0.5f}, dynamic(5)), holdAt(at + Vec3{0, 0.3f, -0.76f})};
  }
  static Rigidbody* rb(GameObject* o) { return o->getComponent<Rigidbody>(); }
  // Each stack's two boxes have settled (under 1 cm/s), their island kept
  // awake by the held box.
  static ::testing::AssertionResult settled(const Stack& s) {
    for (GameObject* o : {s.bottom, s.top})
      if (rb(o)->velocity().length() > 0.01f)
        return ::testing::AssertionFailure() << "\"" << o->name() << "\" still moves";
    if (s.held->isSleeping()) return ::testing::AssertionFailure() << "the held box fell asleep";
    return ::testing::AssertionSuccess();
  }

  std::vector<std::pair<Rigidbody*, Vec3>> held_;
};

TEST_F(Resting, AMixedPileSettlesAndStaysPutBesideABodyThatNeverSleeps) {
  // Boxes, two-part beds and upright drums dropped two layers deep at random
  // headings, the held box hovering just over the middle of the pile.
  ground();
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> heading(0, 360);
  std::vector<Rigidbody*> pile;
  for (int i = 0; i < 18; ++i) {
    int layer = i / 9, k = i % 9;
    GameObject* o = object("Prop", {(k % 3) * 2.2f, 0.6f + layer * 1.5f, (k / 3) * 2.2f});
    o->transform().setRotation(Quat::euler({0, heading(rng), 0}));
    switch (i % 3) {
      case 0: o->addComponent<BoxCollider>(Vec3{1, 1, 1}); break;
      case 1:
        o->addComponent<BoxCollider>(Vec3{1, 0.4f, 2}, Vec3{0, -0.3f, 0});
        o->addComponent<BoxCollider>(Vec3{1, 0.8f, 0.06f}, Vec3{0, -0.1f, 0.97f});
        break;
      case 2: o->addComponent<CylinderCollider>(0.3f, 0.9f); break;
    }
    pile.push_back(o->addComponent<Rigidbody>(dynamic(i % 3 == 1 ? 50 : 25)));
  }
  run(200);  // the pile has landed
  Rigidbody* held = holdAt(pile[13]->gameObject().transform().position() + Vec3{0, 1.2f, 0});
  run(200);
  std::vector<Vec3> at;
  for (Rigidbody* r : pile) at.push_back(r->gameObject().transform().position());
  EXPECT_FALSE(held->isSleeping());
  run(100);
  for (size_t i = 0; i < pile.size(); ++i)
    EXPECT_TRUE(near(pile[i]->gameObject().transform().position(), at[i], 0.001f)) << "prop " << i << " stays put";
}

TEST_F(Resting, ASettledStackHoldsUpAHeavyBoxSetOnIt) {
  ground();
  Stack s = stack({0, 0, 0});
  run(150);
  ASSERT_TRUE(settled(s));
  // Set down on the small top box at no speed: 50 kg on 5 kg. (Ten times
  // its weight is what Bullet's solver holds still; at forty times, 200 kg,
  // the small box is squeezed out sideways within seconds.)
  GameObject* heavy = box("Heavy", {0, 2.0f, 0}, {1, 1, 1}, dynamic(50));
  run(100);
  EXPECT_NEAR(heavy->transform().position().y, 2.0f, 0.03f) << "m: it stays on the stack";
  run(150);
  EXPECT_NEAR(heavy->transform().position().y, 2.0f, 0.03f) << "m: it stays on the stack";
  EXPECT_LT(rb(heavy)->velocity().length(), 0.01f) << "m/s: and comes to rest there";
  EXPECT_NEAR(s.top->transform().position().y, 1.25f, 0.03f) << "m: the top box holds it up";
}

TEST_F(Resting, ASettledStackAnswersABlowTheLossOfItsSupportAndTheGame) {
  struct Case {
    const char* what;
    std::function<void(Stack&)> act;
    float topXMin;  // m along +x from the stack, two seconds after
    bool atOnce;    // the act reaches the top box at once (a ball takes a few steps)
  };
  auto ball = [this](const Vec3& at, const Vec3& velocity, float mass) {
    GameObject* o = object("Ball", at);
    o->addComponent<SphereCollider>(0.2f);
    RigidbodyDesc d = dynamic(mass);
    d.velocity = velocity;
    o->addComponent<Rigidbody>(d);
  };
  const Case cases[] = {
      {"a ball thrown at the top box knocks it off",
       [&](Stack& s) { ball(s.top->transform().position() - Vec3{1, 0, 0}, {8, 0, 0}, 10); }, 0.5f, false},
      {"a heavy ball into the bottom box: the top one does not hang in the air",
       [&](Stack& s) { ball(s.bottom->transform().position() - Vec3{1, 0, 0}, {8, 0, 0}, 60); },
       -0.5f, false},
      {"the bottom box taken away: the top one falls",
       [this](Stack& s) {
         scene().destroy(s.bottom);
         s.bottom = nullptr;
       },
       -0.05f, true},
      {"an impulse of the game moves it by its own mass",
       [](Stack& s) {
         rb(s.top)->addForce({20, 0, 0}, ForceMode::Impulse);
         EXPECT_NEAR(rb(s.top)->velocity().x, 4.0f, 1e-4f) << "m/s: 20 N s on 5 kg";
       },
       0.5f, true},
      {"moved into the air by the game: it falls",
       [](Stack& s) { s.top->transform().setPosition(s.top->transform().position() + Vec3{3, 1, 0}); },
       2.9f, true},
  };
  ground();
  std::vector<Stack> stacks;
  for (size_t i = 0; i < std::size(cases); ++i) stacks.push_back(stack({0, 0, 10.0f * i}));
  run(150);
  for (size_t i = 0; i < std::size(cases); ++i) ASSERT_TRUE(settled(stacks[i])) << cases[i].what;
  for (size_t i = 0; i < std::size(cases); ++i) cases[i].act(stacks[i]);
  run(1);
  for (size_t i = 0; i < std::size(cases); ++i)
    if (cases[i].atOnce) {
      EXPECT_FALSE(rb(stacks[i].top)->isSleeping()) << cases[i].what << ": awake the step after";
    }
  run(100);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const Stack& s = stacks[i];
    Vec3 t = s.top->transform().position();
    EXPECT_GT(t.x, cases[i].topXMin);
    // On the ground, or still on the bottom box: held up by something.
    bool onGround = std::fabs(t.y - 0.25f) < 0.05f;
    bool onBottom = false;
    if (s.bottom) {
      Vec3 b = s.bottom->transform().position();
      onBottom = std::fabs(t.y - b.y - 0.75f) < 0.05f && std::fabs(t.x - b.x) < 0.5f && std::fabs(t.z - b.z) < 0.5f;
    }
    EXPECT_TRUE(onGround || onBottom) << "the top box at (" << t.x << ", " << t.y << ", " << t.z << ")";
    if (i == 1) {
      EXPECT_GT(s.bottom->transform().position().x, 0.3f) << "m: the bottom box was pushed";
    }
  }
}

TEST_F(Resting, WhatRestsOnABodyDraggedSlowlyAwayDoesNotHangInTheAir) {
  ground();
  Stack s = stack({0, 0, 0});
  run(150);
  ASSERT_TRUE(settled(s));
  // 0.2 m/s: below the sleeping threshold. The top box rides along on it,
  // as a box does on a box pulled slowly. Every step: were the bottom box no
  // longer under the top one (their footprints apart), the top box would be
  // falling, not still in the air.
  int stillInAir = 0, longest = 0;
  for (int i = 0; i < 400; ++i) {
    rb(s.bottom)->setVelocity({0.2f, 0, 0});
    run(1);
    Vec3 b = s.bottom->transform().position(), t = s.top->transform().position();
    bool nothingUnder = std::fabs(t.x - b.x) > 0.75f && t.y > 0.3f;
    stillInAir = nothingUnder && rb(s.top)->velocity().length() < 0.02f ? stillInAir + 1 : 0;
    longest = std::max(longest, stillInAir);
  }
  EXPECT_LE(longest, 5) << "steps the top box hung still with nothing under it (0.1 s at most)";
  run(100);
  Vec3 b = s.bottom->transform().position(), t = s.top->transform().position();
  ASSERT_GT(b.x, 1.0f) << "m: the bottom box was dragged";
  EXPECT_NEAR(t.y, 1.25f, 0.05f) << "m: the top box still lies on it";
  EXPECT_NEAR(t.x, b.x, 0.25f) << "m: and went with it";
}

// A kinematic body carried into a settled stack pushes it ahead, fast or
// slow, as a door or lift creeping into a box does.
TEST_F(Resting, AKinematicBodyCarriedIntoASettledStackPushesIt) {
  struct Case {
    float startX, stepPerFrame;
    int frames;
    float pushedPast;
  };
  ground();
  float z = 0;  // each case's stack 10 m beside the last
  for (const Case c : {Case{-2.0f, 0.04f, 50, 0.9f}, Case{-1.3f, 0.002f, 300, 0.2f}}) {
    SCOPED_TRACE(testing::Message() << c.stepPerFrame * 50 << " m/s");
    Stack s = stack({0, 0, z});
    RigidbodyDesc kinematic;
    kinematic.isKinematic = true;
    GameObject* pusher = box("Pusher", {c.startX, 0.5f, z}, {1, 1, 1}, kinematic);
    run(150);
    ASSERT_TRUE(settled(s));
    for (int i = 0; i < c.frames; ++i) {
      pusher->transform().translate({c.stepPerFrame, 0, 0});
      run(1);
    }
    EXPECT_GT(s.bottom->transform().position().x, c.pushedPast) << "m: pushed ahead, not passed through";
    z += 10;
  }
}

TEST_F(Resting, AStackWeldedAfterItSettledGoesWithABlowAsOne) {
  ground();
  Stack s = stack({0, 0, 0});
  run(150);
  ASSERT_TRUE(settled(s));
  auto* weld = s.top->addComponent<FixedJoint>();
  weld->setConnectedBody(rb(s.bottom));
  run(50);
  // A heavy ball into the bottom box: the welded top goes with it.
  GameObject* o = object("Ball", {-2, 0.5f, 0});
  o->addComponent<SphereCollider>(0.3f);
  RigidbodyDesc d = dynamic(60);
  d.velocity = {8, 0, 0};
  o->addComponent<Rigidbody>(d);
  run(50);
  Vec3 b = s.bottom->transform().position(), t = s.top->transform().position();
  EXPECT_GT(b.x, 0.3f) << "m: the bottom box was pushed";
  EXPECT_TRUE(near(t - b, {0, 0.75f, 0}, 0.05f)) << "the top box kept to it";
}

}  // namespace
}  // namespace bw::physics_test

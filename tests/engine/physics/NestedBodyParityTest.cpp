// Bodies whose objects sit below another body's object, run with the
// physics' fast paths on and with the plain path. The fast path looks for
// bodies carried along by another body's written pose only among bodies with
// a body above them; the plain path looks at every body. Every step both
// must leave every object in the same pose, to the bit, and a body resting
// below a moving one must stay where its own simulation has it.
#include <functional>
#include <string>
#include <vector>

#include "engine/physics/PhysicsFixture.h"

namespace bw::physics_test {
namespace {

struct Pose {
  Vec3 position;
  Quat rotation;
};

class NestedBodyParity : public PhysicsTest {
 protected:
  ~NestedBodyParity() override { Physics::setFastPaths(true); }

  void freshScene() {
    engine_.scenes().setActive(std::make_unique<Scene>("Physics", 2));
    ground();
  }
  // The pose of every object with a rigid body, in the order of the scene.
  std::vector<Pose> poses() {
    std::vector<Pose> out;
    scene().forEachObject([&](GameObject& o) {
      if (o.getComponent<Rigidbody>()) out.push_back({o.transform().position(), o.transform().rotation()});
    });
    return out;
  }
  // Every step's poses of a scene run `steps` frames; `during` runs before
  // each frame with its number.
  std::vector<std::vector<Pose>> run(bool fast, const std::function<void()>& build, int steps,
                                     const std::function<void(int)>& during) {
    Physics::setFastPaths(fast);
    freshScene();
    build();
    std::vector<std::vector<Pose>> out;
    for (int i = 0; i < steps; ++i) {
      during(i);
      frames(1);
      out.push_back(poses());
    }
    return out;
  }
};

TEST_F(NestedBodyParity, BodiesBelowOtherBodiesEndTheSameWithAndWithoutTheFastPaths) {
  struct Case {
    std::string what;
    std::function<void()> build;
    std::function<void(int)> during;
    // What a player sees, checked on both paths after the run.
    std::function<void(NestedBodyParity&)> check;
  };
  GameObject* ball = nullptr;
  GameObject* crate = nullptr;
  GameObject* bottom = nullptr;
  GameObject* top = nullptr;
  Vec3 crateAtRest;
  const std::vector<Case> cases = {
      {"a crate whose object lies below a rolling ball's stays put until the ball reaches it",
       [&] {
         ball = object("Ball", {0, 0.5f, 0});
         ball->addComponent<SphereCollider>(0.5f);
         ball->addComponent<Rigidbody>(dynamic(15));
         crate = box("Crate", {3, 0.5f, 0}, {1, 1, 1}, dynamic(5), ball);
       },
       [&](int i) {
         if (i == 40) crateAtRest = crate->transform().position();
         if (i == 50) ball->getComponent<Rigidbody>()->setVelocity({2, 0, 0});
         if (i == 60) {
           EXPECT_LT((crate->transform().position() - crateAtRest).length(), 0.001f) << "the crate rode on the ball";
         }
       },
       [&](NestedBodyParity&) {
         EXPECT_GT(ball->transform().position().x, 1.0f) << "the ball rolled on";
         EXPECT_GT(crate->transform().position().x, crateAtRest.x + 0.05f) << "the ball shoved the crate";
       }},
      {"a box put below another box's object while both rest is not carried when that box is pushed",
       [&] {
         bottom = box("Bottom", {0, 0.5f, 0}, {1, 1, 1}, dynamic(2));
         top = box("Top", {2, 0.5f, 0}, {1, 1, 1}, dynamic(2));
       },
       [&](int i) {
         if (i == 40) {
           top->transform().setParent(bottom);
           crateAtRest = top->transform().position();
         }
         if (i == 45) bottom->getComponent<Rigidbody>()->setVelocity({-1.5f, 0, 0});
       },
       [&](NestedBodyParity&) {
         EXPECT_LT(bottom->transform().position().x, -0.3f) << "the pushed box slid away";
         EXPECT_LT((top->transform().position() - crateAtRest).length(), 0.001f) << "the other box stayed";
       }},
      {"a stack of three boxes, each object below the one beneath, tumbles as loose boxes",
       [&] {
         bottom = box("Bottom", {0, 0.5f, 0}, {1, 1, 1}, dynamic(2));
         GameObject* middle = box("Middle", {0.3f, 1.5f, 0}, {1, 1, 1}, dynamic(2), bottom);
         top = box("Top", {0.6f, 2.5f, 0}, {1, 1, 1}, dynamic(2), middle);
       },
       [&](int i) {
         if (i == 20) bottom->getComponent<Rigidbody>()->setVelocity({-3, 0, 0});
       },
       [&](NestedBodyParity&) { EXPECT_LT(top->transform().position().y, 1.6f) << "the top box fell"; }},
  };
  const int steps = 150;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto fast = run(true, c.build, steps, c.during);
    c.check(*this);
    auto plain = run(false, c.build, steps, c.during);
    c.check(*this);
    ASSERT_EQ(fast.size(), plain.size());
    for (int i = 0; i < steps; ++i) {
      ASSERT_EQ(fast[i].size(), plain[i].size()) << "step " << i;
      for (size_t k = 0; k < fast[i].size(); ++k) {
        const Pose& a = fast[i][k];
        const Pose& b = plain[i][k];
        ASSERT_TRUE(a.position == b.position && a.rotation.x == b.rotation.x && a.rotation.y == b.rotation.y &&
                    a.rotation.z == b.rotation.z && a.rotation.w == b.rotation.w)
            << "step " << i << ", body " << k << ": (" << a.position.x << ", " << a.position.y << ", " << a.position.z
            << ") with the fast paths, (" << b.position.x << ", " << b.position.y << ", " << b.position.z
            << ") without";
      }
    }
  }
}

}  // namespace
}  // namespace bw::physics_test

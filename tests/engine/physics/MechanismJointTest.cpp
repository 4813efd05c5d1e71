// Ropes, springs, sliders, ball joints and motors, each measured against what
// the mechanics says they should do.
#include <cmath>
#include <vector>

#include "PhysicsFixture.h"
#include "engine/log/Log.h"
#include "engine/physics/BallJoint.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/RopeJoint.h"
#include "engine/physics/SliderJoint.h"
#include "engine/physics/SpringJoint.h"

namespace bw::physics_test {

// A crate on a 3 m rope from a point in the world, let go 20° out: it swings
// with the period of a simple pendulum (small swing, nearly a point mass)
// and the rope never stretches by 1 %.
TEST_F(PhysicsTest, RopePendulumSwingsWithItsPeriodAndDoesNotStretch) {
  const float L = 3.0f;
  const float out = 20.0f * kDegToRad;
  Vec3 pivot{0, 10, 0};
  Vec3 start = pivot + Vec3{L * std::sin(out), -L * std::cos(out), 0};
  GameObject* crate = box("Crate", start, {0.1f, 0.1f, 0.1f}, dynamic(20));
  auto* rope = crate->addComponent<RopeJoint>();
  rope->setConnectedAnchor(pivot);
  rope->setMaxLength(L);
  const float dt = 0.02f;
  frames(1, dt);
  ASSERT_TRUE(rope->isConnected());
  // Times the swing crosses x = 0 going the same way.
  std::vector<float> crossings;
  float prevX = crate->transform().position().x;
  float longest = 0;
  for (int i = 1; i < 1000; ++i) {
    frames(1, dt);
    float x = crate->transform().position().x;
    if (prevX > 0 && x <= 0) crossings.push_back((i - x / (x - prevX)) * dt);
    prevX = x;
    longest = std::max(longest, (crate->transform().position() - pivot).length());
  }
  ASSERT_GE(crossings.size(), 4u);
  float period = (crossings.back() - crossings.front()) / float(crossings.size() - 1);
  // The finite swing lengthens the period by about (1 + θ²/16).
  float expected = 2.0f * kPi * std::sqrt(L / 9.81f);
  EXPECT_NEAR(period, expected, 0.05f * expected);
  EXPECT_LT(longest, L * 1.01f);
  EXPECT_GT(longest, L * 0.99f);
  EXPECT_LT(rope->separation(), 0.03f);
}

}  // namespace bw::physics_test

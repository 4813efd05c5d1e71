// Scalar helpers: approximate equality, angle wrapping and differences,
// move-towards and the critically damped smoothing the camera and tools use.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/math/Math.h"

namespace bw {
namespace {

// Runs the scalar helpers over small tables of inputs with hand-worked results, where each row
// pins a boundary such as a tolerance, a half turn or an exact arrival. Range checks stand beside
// the value checks, because a result can be close to the expected number and still leave the
// promised interval. The smoothing tests work differently: they feed position and velocity from
// one smoothDamp call into the next, then compare the run with a closed formula or with limits
// that must hold at each step.
TEST(ScalarTest, ApproximatelyUsesRelativeToleranceWithAbsoluteFloor) {
  struct Case {
    float a, b;
    bool expected;
  };
  // The larger of the relative tolerance and the floor decides. 1e-20 and -1e-20 differ by twice
  // their own size, so only the floor makes them equal, while at 1e6 the relative part allows 1
  // and a gap of 2 fails.
  const std::vector<Case> cases = {
      {0, 0, true},
      {1, 1, true},
      {1, 1 + 1e-7f, true},          // one ulp apart
      {1, 1 + 3e-6f, false},
      {0, 8e-7f, true},              // under the floor of 8 float epsilons (9.5e-7)
      {0, 1.2e-6f, false},
      {-4e-7f, 4e-7f, true},         // 8e-7 apart, still under the floor
      {-1, 1, false},
      {1e6f, 1e6f + 0.5f, true},     // tolerance 1 at a million
      {1e6f, 1e6f + 2, false},
      {-1e6f, -1e6f - 0.5f, true},
      {1e-20f, -1e-20f, true},
      {100, 100.0001f, true},        // 1e-4 < 1e-6 * 100
      {100, 100.001f, false},
      {std::numeric_limits<float>::quiet_NaN(), 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(approximately(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    // Swapping the arguments must not change the answer, so the tolerance cannot depend on just
    // one of them.
    EXPECT_EQ(approximately(c.b, c.a), c.expected) << c.b << " vs " << c.a;
  }
}

TEST(ScalarTest, DeltaAngleIsShortestSignedDifference) {
  struct Case {
    float current, target, expected;
  };
  // Whole turns drop out first: -1000 to 1000 is 2000, less five turns is 200, and the short way
  // is -160. An exact half turn comes out as +180 whichever way it was written.
  const std::vector<Case> cases = {
      {0, 90, 90},       {90, 0, -90},      {350, 10, 20},       {10, 350, -20},   {0, 180, 180},
      {0, -180, 180},    {180, 0, 180},     {0, 540, 180},       {720, 30, 30},    {-1000, 1000, -160},
      {0, 360, 0},       {-90, 90, 180},    {45, -315, 0},       {0, 181, -179},   {0, -181, 179},
      {0.0004f, 359.9995f, -0.0009f},       {359.9999f, 0.0001f, 0.0002f},         {1e5f, 1e5f + 10, 10},
  };
  for (const Case& c : cases) {
    float d = deltaAngle(c.current, c.target);
    EXPECT_NEAR(d, c.expected, 1e-4f) << c.current << " -> " << c.target;
    EXPECT_GT(d, -180.0f);
    EXPECT_LE(d, 180.0f);
  }
}

TEST(ScalarTest, WrapAngleLandsInZeroTo360) {
  struct Case {
    float in, expected;
  };
  // -1e-7 plus 360 rounds to 360 in float, where the spacing is about 3e-5, so it has to become 0
  // instead. For 1e6, 2777 turns make 999720 and leave 280.
  const std::vector<Case> cases = {
      {0, 0},          {359.5f, 359.5f}, {360, 0},    {720.5f, 0.5f}, {-360, 0},  {-90, 270},
      {-0.0001f, 359.9999f},             {-1e-7f, 0}, {-1e-30f, 0},  {-0.0f, 0}, {1e6f, 280},
      {-1e6f, 80},
  };
  for (const Case& c : cases) {
    float w = wrapAngle360(c.in);
    EXPECT_NEAR(w, c.expected, 1e-4f) << c.in;
    EXPECT_GE(w, 0.0f) << c.in;
    EXPECT_LT(w, 360.0f) << c.in;
    // Negative zero compares equal to 0 and would pass the range checks above, so the sign bit is
    // looked at directly.
    EXPECT_FALSE(std::signbit(w)) << c.in << " wrapped to negative zero";
  }
}

TEST(ScalarTest, MoveTowardsNeverOvershoots) {
  struct Case {
    float current, target, maxDelta, expected;
  };
  const std::vector<Case> cases = {
      {0, 10, 3, 3}, {0, 10, 30, 10}, {10, 0, 3, 7}, {10, 0, 30, 0}, {5, 5, 1, 5},
      {0, 1, 1, 1},  {-2, -8, 2.5f, -4.5f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(moveTowards(c.current, c.target, c.maxDelta), c.expected)
        << c.current << " -> " << c.target << " by " << c.maxDelta;
  }
}

TEST(ScalarTest, MoveTowardsAngleGoesTheShortWay) {
  struct Case {
    float current, target, maxDelta, expected;
  };
  // The result is current plus a step and is not wrapped: 0 towards 270 differs by -90, so a step
  // of 45 gives -45, not 315. Once the step covers the difference the target itself comes back, 10
  // and not 370.
  const std::vector<Case> cases = {
      {350, 10, 5, 355},  // across 0 forwards
      {10, 350, 5, 5},    // across 0 backwards
      {350, 10, 30, 10},  // reached: the target as given
      {0, 270, 45, -45},
      {90, 90, 10, 90},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(moveTowardsAngle(c.current, c.target, c.maxDelta), c.expected, 1e-4f)
        << c.current << " -> " << c.target << " by " << c.maxDelta;
  }
}

TEST(ScalarTest, InterpolationClampsWhereItShould) {
  EXPECT_FLOAT_EQ(lerp(2, 6, 0.25f), 3);
  EXPECT_FLOAT_EQ(lerp(2, 6, 1.5f), 6);
  EXPECT_FLOAT_EQ(lerp(2, 6, -1), 2);
  EXPECT_FLOAT_EQ(lerpUnclamped(2, 6, 1.5f), 8);
  EXPECT_FLOAT_EQ(inverseLerp(2, 6, 3), 0.25f);
  EXPECT_FLOAT_EQ(inverseLerp(2, 6, 10), 1);
  EXPECT_FLOAT_EQ(inverseLerp(4, 4, 4), 0);  // empty range does not divide by zero
  // The midpoint may come back as 0 or 360. Measuring it with deltaAngle accepts both, as it does
  // below for 365 and 5.
  EXPECT_NEAR(deltaAngle(0, lerpAngle(350, 10, 0.5f)), 0, 1e-4f);
  EXPECT_NEAR(deltaAngle(5, lerpAngle(350, 10, 0.75f)), 0, 1e-4f);
}

// A critically damped spring with rate w = 2 / smoothTime, starting at rest
// or with velocity v0: x(t) = target + (c + (v0 + w c) t) e^(-w t), c = x0 - target.
double dampedReference(double x0, double target, double v0, double smoothTime, double t) {
  double w = 2.0 / smoothTime, c = x0 - target;
  // At t = 0 this gives x0, and its slope there is (v0 + w c) - w c = v0, so both starting
  // conditions hold.
  return target + (c + (v0 + w * c) * t) * std::exp(-w * t);
}

TEST(ScalarTest, SmoothDampFollowsCriticallyDampedSpring) {
  struct Case {
    float start, target, velocity, smoothTime;
  };
  const std::vector<Case> cases = {{0, 10, 0, 0.3f}, {10, -5, 0, 1.0f}, {2, 3, -1, 0.5f}};
  const float dt = 1.0f / 60.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " -> " + std::to_string(c.target));
    float x = c.start, v = c.velocity;
    for (int i = 1; i <= 60; ++i) {
      // v is passed by reference and carries the spring's speed into the next step; resetting it
      // would restart the motion from rest every frame.
      x = smoothDamp(x, c.target, v, c.smoothTime, dt);
      // The reference is taken from the original start, not the previous step, so errors that
      // build up over the second of simulation count against the tolerance.
      double expected = dampedReference(c.start, c.target, c.velocity, c.smoothTime, i * dt);
      ASSERT_NEAR(x, expected, 5e-3 * std::fabs(c.start - c.target)) << "step " << i;
    }
  }
}

TEST(ScalarTest, SmoothDampConvergesWithoutOvershoot) {
  struct Case {
    float start, target, velocity, smoothTime, dt;
  };
  // For the start at 0 with velocity 50, w is 4 and c is -1, so the pure spring term -1 + 46t
  // turns positive after about 0.02 s. The helper has to stop at the target where the formula
  // would run past it.
  const std::vector<Case> cases = {
      {0, 10, 0, 0.3f, 1 / 60.0f},  {10, -5, 0, 0.1f, 1 / 30.0f}, {0, 10, 0, 0.2f, 1.0f},  // a long frame
      {0, 1, 50, 0.5f, 1 / 60.0f},   // already rushing at the target
      {0, 1, -5, 0.5f, 1 / 60.0f},   // first moving away
      {0, -1, -50, 0.5f, 1 / 60.0f}, {100, 100.5f, 0, 0.05f, 1 / 120.0f},
      {3, 7, 0, 0, 1 / 60.0f},       // no smoothing time at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " -> " + std::to_string(c.target) + " v " + std::to_string(c.velocity));
    float x = c.start, v = c.velocity;
    // Multiplying by side turns the remaining distance positive for both directions. With target
    // -1 and x at -1.2 it is 0.2 * -1 = -0.2, which fails as an overshoot.
    const float side = c.target > c.start ? 1.0f : -1.0f;
    float elapsed = 0;
    // Ten smoothing times put w t at 20, where the exponential has all but vanished. The 0.2 s
    // minimum keeps the loop running when the smoothing time is zero.
    while (elapsed < std::max(10 * c.smoothTime, 0.2f)) {
      float before = x;
      x = smoothDamp(x, c.target, v, c.smoothTime, c.dt);
      elapsed += c.dt;
      ASSERT_TRUE(std::isfinite(x) && std::isfinite(v));
      ASSERT_GE((c.target - x) * side, 0.0f) << "overshot to " << x << " at " << elapsed << " s";
      // Only a start from rest must close in at every step; with an initial velocity of -5 the
      // value rightly backs away first.
      if (c.velocity == 0) {
        ASSERT_LE(std::fabs(c.target - x), std::fabs(c.target - before)) << "moved away";
      }
    }
    EXPECT_NEAR(x, c.target, 1e-2f * std::fabs(c.target - c.start));
  }
}

TEST(ScalarTest, SmoothDampRespectsMaxSpeed) {
  float x = 0, v = 0;
  const float dt = 0.02f, maxSpeed = 2.0f;
  for (int i = 0; i < 250; ++i) {
    float before = x;
    // The target is far enough away that the speed limit governs the whole 5 s run, instead of the
    // spring easing in.
    x = smoothDamp(x, 100, v, 0.5f, dt, maxSpeed);
    ASSERT_LE((x - before) / dt, maxSpeed * 1.01f) << "step " << i;
  }
  EXPECT_NEAR(v, maxSpeed, 0.05f * maxSpeed);  // cruising at the limit after 5 s
  EXPECT_LE(x, 5 * maxSpeed);
}

}  // namespace
}  // namespace bw

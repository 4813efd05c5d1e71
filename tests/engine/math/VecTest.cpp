// Vectors: normalising, move-towards, spherical interpolation, angles,
// projections and the left-handed cross product.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/math/Math.h"
#include "tests/engine/math/MathReference.h"

namespace bw {
namespace {

using test::near3;

// Checks the vector operations against hand-worked results, with near3 where rounding is expected
// and exact equality where an input, an axis or zero must come back unchanged. Degenerate input
// gets as much attention as ordinary input: zero lengths, identical points and opposite directions
// must still give finite, defined answers. Most tests are independent single calls; the smoothing
// test at the end instead carries position and velocity through a run of frames.
TEST(VecTest, NormalizingTinyVectorsGivesZero) {
  struct Case {
    Vec3 in, expected;
  };
  // The cut-off is a length of 1e-5, and a vector of exactly that length still becomes zero;
  // 1.01e-5 is already scaled up to a full unit vector.
  const std::vector<Case> cases = {
      {{3, 4, 0}, {0.6f, 0.8f, 0}},       {{0, 0, -7}, {0, 0, -1}},     {{1e-5f, 0, 0}, {0, 0, 0}},
      {{0, -1e-5f, 0}, {0, 0, 0}},         {{1.01e-5f, 0, 0}, {1, 0, 0}}, {{0, 0, 0}, {0, 0, 0}},
      {{4e-6f, 4e-6f, 4e-6f}, {0, 0, 0}},  // length 6.9e-6
      {{2e-5f, 0, 2e-5f}, {std::sqrt(0.5f), 0, std::sqrt(0.5f)}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(near3(c.in.normalized(), c.expected, 1e-6)) << test::str(c.in);
    Vec2 v2{c.in.x, c.in.y}, n2 = v2.normalized();
    // The 2D result needs its own expectation because dropping z changes the length: (2e-5, 0,
    // 2e-5) gives 0.707 for x in 3D but 1 in 2D, and (0, 0, -7) becomes zero.
    Vec2 e2 = Vec2{c.in.x, c.in.y}.length() > 1e-5f ? Vec2{c.in.x, c.in.y} / Vec2{c.in.x, c.in.y}.length() : Vec2{};
    EXPECT_NEAR(n2.x, e2.x, 1e-6f) << test::str(c.in);
    EXPECT_NEAR(n2.y, e2.y, 1e-6f) << test::str(c.in);
  }
  EXPECT_EQ(Vec2(0, 1e-5f).normalized(), Vec2());
  EXPECT_TRUE(near3(Vec3{0, 1.01e-5f, 0}.normalized(), Vec3::up(), 1e-6));
}

TEST(VecTest, CrossProductFollowsLeftHandedAxes) {
  EXPECT_EQ(Vec3::cross(Vec3::right(), Vec3::up()), Vec3::forward());
  EXPECT_EQ(Vec3::cross(Vec3::up(), Vec3::forward()), Vec3::right());
  EXPECT_EQ(Vec3::cross(Vec3::forward(), Vec3::right()), Vec3::up());
  // Swapping the operands flips the sign, so a cross product with the wrong handedness cannot pass
  // both this and the first line.
  EXPECT_EQ(Vec3::cross(Vec3::up(), Vec3::right()), Vec3::back());
}

TEST(VecTest, MoveTowardsStopsAtTarget) {
  struct Case {
    Vec3 current, target;
    float maxDelta;
    Vec3 expected;
  };
  // The distance from the origin to (3, 4, 0) is 5, so a step of 2 covers two fifths: (1.2, 1.6,
  // 0). The row with equal points has no direction to step along and must not divide by its zero
  // distance.
  const std::vector<Case> cases = {
      {{0, 0, 0}, {3, 4, 0}, 2, {1.2f, 1.6f, 0}},
      {{0, 0, 0}, {3, 4, 0}, 5, {3, 4, 0}},
      {{0, 0, 0}, {3, 4, 0}, 100, {3, 4, 0}},  // no overshoot
      {{1, 1, 1}, {1, 1, 1}, 1, {1, 1, 1}},
      {{1, 2, 3}, {1, 2, -7}, 4, {1, 2, -1}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(near3(Vec3::moveTowards(c.current, c.target, c.maxDelta), c.expected, 1e-6))
        << test::str(c.current) << " -> " << test::str(c.target) << " by " << c.maxDelta;
  }
  EXPECT_EQ(Vec3::moveTowards({0, 0, 0}, {3, 4, 0}, 7), (Vec3{3, 4, 0}));  // exactly the target
}

TEST(VecTest, SlerpInterpolatesAngleAndLength) {
  const float h = std::sqrt(0.5f);
  const float c22 = std::cos(22.5f * kDegToRad), s22 = std::sin(22.5f * kDegToRad);
  struct Case {
    Vec3 a, b;
    float t;
    Vec3 expected;
  };
  // Direction and length are blended separately. A quarter of the way from length 1 to length 2 is
  // 1.25, and a quarter of the 90 degree turn is 22.5 degrees, hence c22 and s22.
  const std::vector<Case> cases = {
      {{1, 0, 0}, {0, 0, 2}, 0.5f, Vec3{h, 0, h} * 1.5f},
      {{1, 0, 0}, {0, 0, 2}, 0.25f, Vec3{c22, 0, s22} * 1.25f},
      {{1, 0, 0}, {0, 0, 2}, 0, {1, 0, 0}},
      {{1, 0, 0}, {0, 0, 2}, 1, {0, 0, 2}},
      {{1, 0, 0}, {0, 0, 2}, 3, {0, 0, 2}},  // clamped
      {{1, 0, 0}, {3, 0, 0}, 0.5f, {2, 0, 0}},
      {{0, 0, 0}, {2, 0, 0}, 0.5f, {1, 0, 0}},  // zero length: straight line
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(near3(Vec3::slerp(c.a, c.b, c.t), c.expected, 1e-5))
        << test::str(c.a) << " -> " << test::str(c.b) << " at " << c.t;
  }
}

TEST(VecTest, SlerpOfOppositeDirectionsTurnsThroughAPerpendicular) {
  struct Case {
    Vec3 a, b;
  };
  const std::vector<Case> cases = {{{1, 0, 0}, {-1, 0, 0}}, {{0, 0, 3}, {0, 0, -3}}, {{0, 2, 0}, {0, -4, 0}}};
  for (const Case& c : cases) {
    // Opposite vectors do not define a plane to turn in, so any perpendicular is acceptable. The
    // checks therefore ask only for a finite result, the mean length (3 for lengths 2 and 4) and a
    // right angle to the start.
    Vec3 mid = Vec3::slerp(c.a, c.b, 0.5f);
    SCOPED_TRACE(test::str(c.a) + " -> " + test::str(mid));
    ASSERT_TRUE(mid.isFinite());
    EXPECT_NEAR(mid.length(), (c.a.length() + c.b.length()) / 2, 1e-5f);
    EXPECT_NEAR(Vec3::dot(mid, c.a), 0.0f, 1e-5f);
  }
}

TEST(VecTest, AngleBetweenDirections) {
  struct Case {
    Vec3 a, b;
    float degrees;
  };
  // Length must not matter, hence the unequal pairs. The last row has dot product -2 + 2 + 0 = 0,
  // so 90 degrees, and a zero vector counts as angle 0.
  const std::vector<Case> cases = {
      {{1, 0, 0}, {0, 1, 0}, 90}, {{1, 0, 0}, {-2, 0, 0}, 180}, {{1, 0, 0}, {5, 0, 0}, 0},
      {{1, 0, 0}, {1, 1, 0}, 45}, {{0, 0, 0}, {1, 0, 0}, 0},    {{1, 2, 3}, {-2, 1, 0}, 90},
  };
  for (const Case& c : cases) EXPECT_NEAR(Vec3::angle(c.a, c.b), c.degrees, 1e-3f) << test::str(c.a) << test::str(c.b);
}

TEST(VecTest, ProjectionAndClamping) {
  EXPECT_TRUE(near3(Vec3::project({2, 3, 4}, {0, 5, 0}), Vec3{0, 3, 0}, 1e-6));
  // The dot product 5 over the squared length 2 gives 2.5 times (1, 1, 0). Neither the axis here
  // nor the plane normal below has to be unit length.
  EXPECT_TRUE(near3(Vec3::project({2, 3, 4}, {1, 1, 0}), Vec3{2.5f, 2.5f, 0}, 1e-6));
  EXPECT_EQ(Vec3::project({2, 3, 4}, Vec3::zero()), Vec3::zero());
  EXPECT_TRUE(near3(Vec3::projectOnPlane({2, 3, 4}, {0, 2, 0}), Vec3{2, 0, 4}, 1e-6));
  EXPECT_TRUE(near3(Vec3::clampMagnitude({3, 4, 0}, 2.5f), Vec3{1.5f, 2, 0}, 1e-6));
  EXPECT_EQ(Vec3::clampMagnitude({3, 4, 0}, 6), (Vec3{3, 4, 0}));
  EXPECT_NEAR(Vec2::clampMagnitude({3, 4}, 1).length(), 1.0f, 1e-6f);
}

TEST(VecTest, SmoothDampSettlesOnTargetOnEveryAxis) {
  // y starts on its target and must stay there exactly, while x and z both rise, so an upper bound
  // is enough to catch overshoot on them.
  const Vec3 start{0, 10, -3}, target{4, 10, 5};
  Vec3 x = start, v;
  // 180 frames are 3 s, twelve smoothing times, which leaves ample time to settle.
  for (int i = 0; i < 180; ++i) {
    x = Vec3::smoothDamp(x, target, v, 0.25f, 1 / 60.0f);
    ASSERT_LE(x.x, target.x);
    ASSERT_EQ(x.y, target.y);
    ASSERT_LE(x.z, target.z);
  }
  EXPECT_TRUE(near3(x, target, 1e-3));
  EXPECT_LT(v.length(), 1e-2f);
}

}  // namespace
}  // namespace bw

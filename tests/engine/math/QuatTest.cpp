// Rotations: construction from axis and Euler angles, Euler extraction in the
// save format's order (z, then x, then y; each in [0, 360)), look rotation,
// interpolation. Every expectation comes from MathReference.h's hand-built
// matrices or from a value worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/math/Math.h"
#include "tests/engine/math/MathReference.h"

namespace bw {
namespace {

using test::D3;
using test::M3;
using test::near3;
using test::sameRotation;

// Fixes the sense of a positive turn about each axis. A mirrored handedness or a flipped sign in
// angleAxis() would send at least one of these vectors the opposite way.
TEST(QuatTest, QuarterTurnsCarryBasisVectorsOfTheLeftHandedFrame) {
  struct Case {
    Vec3 axis;
    float degrees;
    Vec3 from, to;
  };
  const std::vector<Case> cases = {
      {Vec3::up(), 90, Vec3::forward(), Vec3::right()},     // turning right
      {Vec3::up(), 90, Vec3::right(), Vec3::back()},
      {Vec3::up(), -90, Vec3::forward(), Vec3::left()},
      {Vec3::right(), 90, Vec3::forward(), Vec3::down()},   // pitching down
      {Vec3::right(), 90, Vec3::up(), Vec3::forward()},
      {Vec3::forward(), 90, Vec3::right(), Vec3::up()},
      {Vec3::forward(), 90, Vec3::up(), Vec3::left()},
      {Vec3{0, 5, 0}, 180, Vec3::forward(), Vec3::back()},  // axis need not be unit length
      {Vec3::up(), 450, Vec3::forward(), Vec3::right()},    // a full turn more
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(test::str(c.axis) + " by " + std::to_string(c.degrees));
    Quat q = Quat::angleAxis(c.degrees, c.axis);
    EXPECT_TRUE(test::unitLength(q));
    EXPECT_TRUE(near3(q * c.from, c.to, 1e-6));
  }
}

TEST(QuatTest, AngleAxisMatchesTextbookMatrices) {
  // The list goes past half a turn and past a full one in the negative sense; -400 must act as
  // -40. Comparing by effect leaves the quaternion's overall sign free.
  for (float deg : {0.0f, 17.0f, -63.5f, 90.0f, 179.0f, 233.0f, -400.0f}) {
    SCOPED_TRACE(deg);
    EXPECT_TRUE(sameRotation(Quat::angleAxis(deg, Vec3::right()), test::rotX(deg), 1e-6));
    EXPECT_TRUE(sameRotation(Quat::angleAxis(deg, Vec3::up()), test::rotY(deg), 1e-6));
    EXPECT_TRUE(sameRotation(Quat::angleAxis(deg, Vec3::forward()), test::rotZ(deg), 1e-6));
  }
}

TEST(QuatTest, DegenerateAxisGivesIdentity) {
  // An axis of length 1e-6 counts as no axis. Dividing by such a length would blow up rounding
  // noise into a direction, or give NaN for zero.
  for (Vec3 axis : {Vec3::zero(), Vec3{1e-6f, 0, 0}}) {
    EXPECT_EQ(Quat::angleAxis(90, axis), Quat::identity()) << test::str(axis);
  }
}

TEST(QuatTest, EulerTurnsAboutZThenXThenY) {
  struct Case {
    float x, y, z;
  };
  // Includes both poles (x at 90 and -90), angles a hair away from 0 and 360, and several full
  // turns: {720, -725, 1085} is the same rotation as {0, -5, 5}.
  const std::vector<Case> cases = {
      {0, 0, 0},     {30, 0, 0},       {0, 45, 0},        {0, 0, 60},    {10, 20, 30},
      {-45, 170, -170}, {90, 30, 40},  {-90, 12, 70},     {135, 250, 300}, {359.9995f, 0.0004f, -0.0001f},
      {720, -725, 1085},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(test::str(Vec3{c.x, c.y, c.z}));
    Quat q = Quat::euler(c.x, c.y, c.z);
    EXPECT_TRUE(test::unitLength(q));
    EXPECT_TRUE(sameRotation(q, test::rotEuler(c.x, c.y, c.z), 2e-6));
    // The Vec3 overload must agree with the one taking three floats.
    EXPECT_EQ(Quat::euler(Vec3{c.x, c.y, c.z}), q);
  }
  // The order matters: z then x is not x then z.
  EXPECT_FALSE(sameRotation(Quat::euler(30, 0, 40), test::rotZ(40) * test::rotX(30), 1e-3));
}

// Checks the form of extracted angles, not their values. The sign bit needs its own check because
// -0.0f >= 0.0f is true and the range test would let it through.
void expectCanonical(const Vec3& e) {
  for (float a : {e.x, e.y, e.z}) {
    EXPECT_GE(a, 0.0f) << test::str(e);
    EXPECT_LT(a, 360.0f) << test::str(e);
    EXPECT_FALSE(std::signbit(a)) << "negative zero in " << test::str(e);
  }
}

TEST(QuatTest, EulerAnglesRoundTripToWrappedInputs) {
  // expected is compared through angleGap(), so 359.9999 is near 0; the range itself is left to
  // expectCanonical(). tolDeg is set per row, as the reachable precision varies with the pose.
  struct Case {
    Vec3 in;
    Vec3 expected;  // reported angles, each in [0, 360)
    double tolDeg;
  };
  // Full turns are removed from each angle: {390, 765, -1000} becomes 390 - 360 = 30, 765 - 720 =
  // 45 and -1000 + 1080 = 80. The rows with x at 89 and -89.5 get wider tolerances because near
  // the poles yaw and roll turn about almost the same axis, and rounding can shift part of one
  // into the other.
  const std::vector<Case> cases = {
      {{0, 0, 0}, {0, 0, 0}, 1e-4},
      {{10, 20, 30}, {10, 20, 30}, 1e-3},
      {{-30, -60, -120}, {330, 300, 240}, 1e-3},
      {{-45, 170, -170}, {315, 170, 190}, 1e-3},
      {{89, 5, 7}, {89, 5, 7}, 2e-2},
      {{-89.5f, 45, 10}, {270.5f, 45, 10}, 5e-2},
      {{359.9995f, 0.0004f, -0.0001f}, {359.9995f, 0.0004f, 359.9999f}, 1e-4},
      {{0.0004f, -0.0001f, 359.9995f}, {0.0004f, 359.9999f, 359.9995f}, 1e-4},
      {{-0.0001f, -0.0001f, -0.0001f}, {359.9999f, 359.9999f, 359.9999f}, 1e-4},
      {{390, 765, -1000}, {30, 45, 80}, 1e-3},
      {{-3630, 7210, 10000}, {330, 10, 280}, 2e-3},
      {{0, 180, 0}, {0, 180, 0}, 1e-3},
      {{0, 0, 180}, {0, 0, 180}, 1e-3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(test::str(c.in));
    Vec3 e = Quat::euler(c.in).eulerAngles();
    expectCanonical(e);
    EXPECT_LE(test::angleGap(e.x, c.expected.x), c.tolDeg) << test::str(e);
    EXPECT_LE(test::angleGap(e.y, c.expected.y), c.tolDeg) << test::str(e);
    EXPECT_LE(test::angleGap(e.z, c.expected.z), c.tolDeg) << test::str(e);
    // Feeding the angles back in and comparing with the reference of the original input catches
    // triples that are well formed but describe another rotation.
    EXPECT_TRUE(sameRotation(Quat::euler(e), test::rotEuler(c.in.x, c.in.y, c.in.z), 1e-5));
  }
}

TEST(QuatTest, EulerAnglesAtGimbalLockFoldRollIntoYaw) {
  // With x at +90 the matrix only depends on y - z; at -90 only on y + z.
  struct Case {
    Vec3 in;
    Vec3 expected;
  };
  // The reported roll is 0 and the yaw takes it all. {90, 30, 40} gives 30 - 40 = -10, so 350;
  // {-90, 30, 40} gives 30 + 40 = 70; {270, 200, 190} is the lower pole again, and 200 + 190 = 390
  // wraps to 30.
  const std::vector<Case> cases = {
      {{90, 0, 0}, {90, 0, 0}},       {{90, 30, 40}, {90, 350, 0}}, {{90, -20, 50}, {90, 290, 0}},
      {{-90, 0, 0}, {270, 0, 0}},     {{-90, 30, 40}, {270, 70, 0}}, {{270, 200, 190}, {270, 30, 0}},
      {{450, 10, 0}, {90, 10, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(test::str(c.in));
    Vec3 e = Quat::euler(c.in).eulerAngles();
    expectCanonical(e);
    EXPECT_LE(test::angleGap(e.x, c.expected.x), 1e-3) << test::str(e);
    EXPECT_LE(test::angleGap(e.y, c.expected.y), 1e-3) << test::str(e);
    EXPECT_LE(test::angleGap(e.z, c.expected.z), 1e-3) << test::str(e);
    EXPECT_TRUE(sameRotation(Quat::euler(e), test::rotEuler(c.in.x, c.in.y, c.in.z), 1e-5));
  }
}

TEST(QuatTest, EulerAnglesReproduceEveryRotationOfASweep) {
  // Inputs outside the canonical range (x beyond +-90, near the poles) come
  // back as other angles; the rotation they describe must be the same.
  for (float x = -180; x <= 180; x += 15)
    for (float y = -360; y <= 360; y += 40)
      for (float z = -350; z <= 350; z += 35) {
        Quat q = Quat::euler(x, y, z);
        Vec3 e = q.eulerAngles();
        SCOPED_TRACE(test::str(Vec3{x, y, z}) + " -> " + test::str(e));
        expectCanonical(e);
        // Pitch is reported within 90 degrees of level, that is in [0, 90] or [270, 360). An input
        // of x = 120 alone therefore comes back as x = 60 with y and z both at 180, which is the
        // same rotation.
        EXPECT_TRUE(e.x <= 90.0f || e.x >= 270.0f);
        // ASSERT ends the test at the first mismatch, as the sweep has nearly ten thousand
        // combinations.
        ASSERT_TRUE(sameRotation(Quat::euler(e), test::rotEuler(x, y, z), 1e-5));
      }
  // Close to the poles the extraction may snap to the lock, costing at most
  // a few hundredths of a degree.
  for (float x : {89.9f, 89.95f, 89.99f, 89.999f, -89.9f, -89.97f, -89.999f})
    for (float y : {0.0f, 33.0f, 250.0f})
      for (float z : {0.0f, 71.0f, 300.0f}) {
        Vec3 e = Quat::euler(x, y, z).eulerAngles();
        SCOPED_TRACE(test::str(Vec3{x, y, z}) + " -> " + test::str(e));
        expectCanonical(e);
        // 1.2e-3 allows a turn of about 0.07 degrees, far more than the 1e-5 used elsewhere, to
        // leave room for the snap.
        EXPECT_TRUE(sameRotation(Quat::euler(e), test::rotEuler(x, y, z), 1.2e-3));
      }
}

TEST(QuatTest, EulerAnglesOfUnnormalisedQuaternionMatchItsDirection) {
  Quat q = Quat::euler(20, 40, 60);
  // Neither a common factor nor a common sign changes the rotation a quaternion stands for, so the
  // extraction must cancel both. The expected angles are well away from 0 and 360, which lets
  // near3() compare them without wrapping.
  Quat scaled{q.x * 3, q.y * 3, q.z * 3, q.w * 3};
  Quat negated{-q.x, -q.y, -q.z, -q.w};
  Vec3 e = q.eulerAngles();
  EXPECT_TRUE(near3(scaled.eulerAngles(), e, 1e-3));
  EXPECT_TRUE(near3(negated.eulerAngles(), e, 1e-3));
}

TEST(QuatTest, CompositionAndInverseFollowMatrixProducts) {
  Quat a = Quat::euler(10, 70, -30), b = Quat::euler(-50, 15, 100);
  M3 ra = test::rotEuler(10, 70, -30), rb = test::rotEuler(-50, 15, 100);
  // a * b turns by b first and then by a, the same order as the matrix product ra * rb.
  EXPECT_TRUE(sameRotation(a * b, ra * rb, 2e-6));
  EXPECT_TRUE(sameRotation(a.inverse() * a, M3{}, 2e-6));
  Vec3 v{0.3f, -2, 5};
  EXPECT_TRUE(near3(a.inverse() * (a * v), v, 1e-5));
}

TEST(QuatTest, LookRotationBuildsFrameFromForwardAndUp) {
  struct Case {
    Vec3 forward, up;
    Vec3 right, expectedUp;  // where +x and +y end up
  };
  // Each nonzero component of a unit vector at 45 degrees between two axes.
  const float h = std::sqrt(0.5f);
  // Forward is kept exactly and up is only a hint: its part along forward is dropped and the rest
  // brought to unit length. For forward {0, 0, 5} and up {0, 2, 2} the z part goes and {0, 1, 0}
  // remains. For forward {0, -1, 1} the world's up leaves {0, 0.5, 0.5}, which is {0, h, h} once
  // normalised.
  const std::vector<Case> cases = {
      {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}},
      {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, 1, 0}},
      {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 0, -1}, {0, 1, 0}, {-1, 0, 0}, {0, 1, 0}},
      {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}, {1, 0, 0}},     // rolled onto its right side
      {{0, 0, 1}, {0, -1, 0}, {-1, 0, 0}, {0, -1, 0}},   // upside down
      {{3, 3, 0}, {0, 1, 0}, {0, 0, -1}, {-h, h, 0}},    // looking up to the right; lengths ignored
      {{0, 0, 5}, {0, 2, 2}, {1, 0, 0}, {0, 1, 0}},      // up not perpendicular
      {{0, -1, 1}, {0, 1, 0}, {1, 0, 0}, {0, h, h}},     // looking down at 45 degrees
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(test::str(c.forward) + " up " + test::str(c.up));
    Quat q = Quat::lookRotation(c.forward, c.up);
    EXPECT_TRUE(test::unitLength(q));
    EXPECT_TRUE(near3(q * Vec3::forward(), c.forward.normalized(), 1e-6));
    EXPECT_TRUE(near3(q * Vec3::right(), c.right, 1e-6));
    EXPECT_TRUE(near3(q * Vec3::up(), c.expectedUp, 1e-6));
  }
  // Without an up argument the world's up is expected, so facing right equals a plain 90 degree
  // yaw.
  EXPECT_TRUE(sameRotation(Quat::lookRotation(Vec3::right()), Quat::angleAxis(90, Vec3::up()), 1e-6));
}

TEST(QuatTest, LookRotationRecoversAnyRotationFromItsAxes) {
  // Turns of every size about every axis, including those past 120 degrees
  // where the matrix trace is negative.
  for (float x = -170; x <= 170; x += 34)
    for (float y = -180; y <= 180; y += 30)
      for (float z = -150; z <= 150; z += 50) {
        SCOPED_TRACE(test::str(Vec3{x, y, z}));
        M3 r = test::rotEuler(x, y, z);
        // Columns 2 and 1 are where the rotation sends +z and +y. These two fix the whole frame,
        // so lookRotation() must return the same rotation, roll included.
        D3 f = r.column(2), u = r.column(1);
        Quat q = Quat::lookRotation(Vec3(float(f.x), float(f.y), float(f.z)), Vec3(float(u.x), float(u.y), float(u.z)));
        EXPECT_TRUE(test::unitLength(q));
        ASSERT_TRUE(sameRotation(q, r, 2e-6));
      }
}

TEST(QuatTest, LookRotationWithForwardAlongUpStillFacesForward) {
  // Any roll will do here; the forward direction must still be exact.
  struct Case {
    Vec3 forward, up;
  };
  // Forward and up are equal, opposite, or up is zero, so their cross product gives no right
  // vector and another has to be chosen. The nearly parallel rows are harder: the cross product is
  // not zero but so short that rounding spoils its direction.
  const std::vector<Case> cases = {
      {{0, 1, 0}, {0, 1, 0}}, {{0, -1, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 0, 1}},
      {{0, 0, -2}, {0, 0, 1}}, {{1, 0, 0}, {-3, 0, 0}}, {{1, 0, 0}, {0, 0, 0}},
      // Within a few millionths of a radian of up.
      {{5e-6f, 1, 0}, {0, 1, 0}}, {{2e-6f, 1, 2e-6f}, {0, 1, 0}}, {{5e-5f, -10, 0}, {0, 1, 0}},
      {{0, -1, 3e-6f}, {0, 1, 0}}, {{5e-6f, 0, -1}, {0, 0, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(test::str(c.forward) + " up " + test::str(c.up));
    Quat q = Quat::lookRotation(c.forward, c.up);
    EXPECT_TRUE(q.isFinite());
    EXPECT_TRUE(test::unitLength(q));
    EXPECT_TRUE(near3(q * Vec3::forward(), c.forward.normalized(), 1e-6));
    // The roll is free, yet the result must still be a proper frame, with right and up
    // perpendicular and up of unit length.
    Vec3 r = q * Vec3::right(), u = q * Vec3::up();
    EXPECT_NEAR(Vec3::dot(r, u), 0.0f, 1e-6);
    EXPECT_NEAR(u.length(), 1.0f, 1e-6);
  }
}

TEST(QuatTest, LookRotationOfZeroForwardIsIdentity) {
  // The last vector is about 7e-6 long and still counts as zero. Without a direction to face, the
  // up argument must not matter either.
  for (Vec3 f : {Vec3::zero(), Vec3{1e-6f, 0, 0}, Vec3{0, -5e-6f, 5e-6f}}) {
    EXPECT_EQ(Quat::lookRotation(f), Quat::identity()) << test::str(f);
    EXPECT_EQ(Quat::lookRotation(f, Vec3::right()), Quat::identity()) << test::str(f);
  }
}

TEST(QuatTest, FromToRotationTurnsShortestWay) {
  struct Case {
    Vec3 from, to;
  };
  // The second half holds opposite directions, where the cross product vanishes and any
  // perpendicular axis will do, and one pair that is only nearly opposite. Lengths other than 1
  // show that just the directions count.
  const std::vector<Case> cases = {
      {{0, 0, 1}, {1, 0, 0}},  {{0, 0, 1}, {0, 0, 1}},  {{2, 0, 0}, {0, 7, 0}},   {{1, 2, 3}, {-3, 0.5f, 2}},
      {{1, 0, 0}, {-1, 0, 0}}, {{0, 1, 0}, {0, -1, 0}}, {{0, 0, 1}, {0, 0, -1}},  {{1, 1, 0}, {-1, -1.0001f, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(test::str(c.from) + " -> " + test::str(c.to));
    Quat q = Quat::fromToRotation(c.from, c.to);
    EXPECT_TRUE(test::unitLength(q));
    EXPECT_TRUE(near3(q * c.from.normalized(), c.to.normalized(), 2e-4));
    // The turn is exactly the angle between the directions.
    D3 f{c.from.x, c.from.y, c.from.z}, t{c.to.x, c.to.y, c.to.z};
    // Dividing by both lengths leaves the cosine of the angle, so the inputs need not be unit
    // vectors.
    double cosine = (f.x * t.x + f.y * t.y + f.z * t.z) /
                    std::sqrt((f.x * f.x + f.y * f.y + f.z * f.z) * (t.x * t.x + t.y * t.y + t.z * t.z));
    // The tolerance is as wide as 0.2 degrees because the arc cosine is steep near 1 and -1: a
    // tiny error in the cosine becomes a large one in the angle for equal or opposite directions.
    EXPECT_NEAR(Quat::angle(Quat::identity(), q), std::acos(cosine) * 180.0 / 3.14159265358979323846, 0.2);
  }
  // A zero vector has no direction to turn from or to, so no turn is made.
  EXPECT_EQ(Quat::fromToRotation(Vec3::zero(), Vec3::up()), Quat::identity());
  EXPECT_EQ(Quat::fromToRotation(Vec3::up(), Vec3::zero()), Quat::identity());
}

TEST(QuatTest, SlerpFollowsTheArcAndTakesTheShortPath) {
  struct Case {
    Quat a, b;
    float t;
    M3 expected;
  };
  // Each expected matrix is the angle reached along the shorter arc: from 30 to 150 at t = 0.75 it
  // is 30 + 0.75 * 120 = 120. From -170 to 170 the short way crosses 180, not 0. The pair 0.02
  // degrees apart is there because the sine that slerp's formula divides by almost vanishes.
  const std::vector<Case> cases = {
      {Quat::identity(), Quat::angleAxis(90, Vec3::up()), 0.5f, test::rotY(45)},
      {Quat::identity(), Quat::angleAxis(90, Vec3::up()), 0.25f, test::rotY(22.5)},
      {Quat::identity(), Quat::angleAxis(90, Vec3::up()), 0.0f, M3{}},
      {Quat::identity(), Quat::angleAxis(90, Vec3::up()), 1.0f, test::rotY(90)},
      {Quat::identity(), Quat::angleAxis(90, Vec3::up()), 2.0f, test::rotY(90)},   // t is clamped
      {Quat::identity(), Quat::angleAxis(90, Vec3::up()), -1.0f, M3{}},
      {Quat::angleAxis(10, Vec3::up()), Quat::angleAxis(350, Vec3::up()), 0.5f, M3{}},  // across 0, not 180
      {Quat::angleAxis(-170, Vec3::right()), Quat::angleAxis(170, Vec3::right()), 0.5f, test::rotX(180)},
      {Quat::euler(0, 0, 10), Quat::euler(0, 0, 10.02f), 0.5f, test::rotZ(10.01)},  // nearly equal
      {Quat::angleAxis(30, Vec3::right()), Quat::angleAxis(150, Vec3::right()), 0.75f, test::rotX(120)},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i));
    Quat q = Quat::slerp(c.a, c.b, c.t);
    EXPECT_TRUE(test::unitLength(q));
    EXPECT_TRUE(sameRotation(q, c.expected, 2e-6));
  }
}

TEST(QuatTest, SlerpKeepsConstantAngularSpeedWhereNlerpDoesNot) {
  Quat a = Quat::identity(), b = Quat::angleAxis(160, Vec3::forward());
  // At constant speed the angle is simply 160 * t, at the ends as well as in the middle.
  for (float t : {0.1f, 0.3f, 0.5f, 0.9f}) {
    EXPECT_TRUE(sameRotation(Quat::slerp(a, b, t), test::rotZ(160.0 * t), 2e-6)) << t;
  }
  // Symmetric midpoint: both agree; off-centre nlerp lags behind the arc.
  EXPECT_TRUE(sameRotation(Quat::nlerp(a, b, 0.5f), test::rotZ(80), 2e-6));
  // A quarter of the arc is 40 degrees. Blending the components linearly and normalising gives
  // only about 34.5, so nlerp must fall short of 40 by more than 2.
  EXPECT_LT(Quat::angle(a, Quat::nlerp(a, b, 0.25f)), 40.0f - 2.0f);
  // nlerp also takes the short way.
  EXPECT_TRUE(sameRotation(
      Quat::nlerp(Quat::angleAxis(20, Vec3::up()), Quat::angleAxis(340, Vec3::up()), 0.5f), M3{}, 2e-6));
}

// Half a turn apart, both ways round are equally short and either is accepted. Only the distance
// of 90 degrees from each end is checked, not the axis.
TEST(QuatTest, SlerpOfOppositeOrientationsLandsHalfwayFromBoth) {
  Quat a = Quat::identity(), b = Quat::angleAxis(180, Vec3::up());
  Quat mid = Quat::slerp(a, b, 0.5f);
  EXPECT_TRUE(mid.isFinite());
  EXPECT_NEAR(Quat::angle(a, mid), 90.0f, 0.01f);
  EXPECT_NEAR(Quat::angle(mid, b), 90.0f, 0.01f);
}

TEST(QuatTest, AngleBetweenRotations) {
  struct Case {
    Quat a, b;
    float degrees;
  };
  Quat q = Quat::euler(30, 60, 90);
  // 350 and 10 are 20 apart, not 340, and a quaternion and its negation are 0 apart: the measure
  // must ignore the overall sign. In the last row both sides share q, so only the extra 45 degrees
  // may count.
  const std::vector<Case> cases = {
      {Quat::identity(), Quat::angleAxis(90, Vec3::right()), 90},
      {Quat::angleAxis(350, Vec3::up()), Quat::angleAxis(10, Vec3::up()), 20},
      {Quat::identity(), Quat::angleAxis(180, Vec3{1, 1, 0}), 180},
      {q, Quat{-q.x, -q.y, -q.z, -q.w}, 0},  // same rotation, other sign
      {q, q * Quat::angleAxis(45, Vec3::forward()), 45},
  };
  for (const Case& c : cases) EXPECT_NEAR(Quat::angle(c.a, c.b), c.degrees, 0.01f) << c.degrees;
}

TEST(QuatTest, RotateTowardsStepsByAtMostTheLimit) {
  Quat from = Quat::identity(), to = Quat::angleAxis(90, Vec3::up());
  struct Case {
    float maxDegrees;
    M3 expected;
  };
  // A limit below the remaining 90 degrees is used in full, a larger one stops at the target
  // without overshooting, and 0 does not move. 89.9 must not snap to 90, since 0.1 degrees is far
  // outside the tolerance.
  const std::vector<Case> cases = {
      {30, test::rotY(30)}, {89.9f, test::rotY(89.9)}, {90, test::rotY(90)}, {400, test::rotY(90)}, {0, M3{}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(sameRotation(Quat::rotateTowards(from, to, c.maxDegrees), c.expected, 2e-6)) << c.maxDegrees;
  }
  // With nothing left to turn, a step computed as limit over remaining angle would divide by zero;
  // the target has to come back instead.
  EXPECT_EQ(Quat::rotateTowards(to, to, 5), to);
}

}  // namespace
}  // namespace bw

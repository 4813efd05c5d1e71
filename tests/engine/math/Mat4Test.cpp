// Matrices: the rotation, translate-rotate-scale and view matrices against
// hand-built references, the inverse, and the projections' clip-space ranges.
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

::testing::AssertionResult nearIdentity(const Mat4& m, double tol) {
  // Stops at the first element further than tol from the identity and names it. The index is
  // column first, as Mat4 stores it.
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      double expected = c == r ? 1.0 : 0.0;
      if (std::fabs(m.m[c][r] - expected) > tol)
        return ::testing::AssertionFailure() << "element col " << c << " row " << r << " is " << m.m[c][r];
    }
  return ::testing::AssertionSuccess();
}

// Arguments for Mat4::trs: translation, Euler angles in degrees and scale per axis.
struct Pose {
  Vec3 t;
  Vec3 euler;
  Vec3 s;
};

// Shared by several tests and built once. Besides the identity it holds negative and over-180
// angles, an uneven scale, a pitch of exactly 90 degrees, and a scale of 0.01 whose determinant is
// only about 1e-6, which a coarse singularity check in inverse() would reject.
const std::vector<Pose>& poses() {
  static const std::vector<Pose> p = {
      {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
      {{1, -2, 3}, {0, 90, 0}, {1, 1, 1}},
      {{10, 0.5f, -4}, {30, -60, 15}, {2, 2, 2}},
      {{-3, 7, 1}, {-80, 200, 45}, {0.5f, 3, 1.5f}},
      {{0, 0, 0}, {90, 0, 0}, {0.01f, 0.01f, 0.01f}},
  };
  return p;
}

TEST(Mat4Test, RotationMatchesReferenceAndIsColumnMajor) {
  for (const Pose& p : poses()) {
    SCOPED_TRACE(test::str(p.euler));
    Mat4 m = Mat4::rotation(Quat::euler(p.euler));
    M3 r = test::rotEuler(p.euler.x, p.euler.y, p.euler.z);
    // The indices are swapped on purpose: Mat4 is addressed column first, the reference row first.
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col) EXPECT_NEAR(m.m[col][row], r.a[row][col], 2e-6) << row << "," << col;
    EXPECT_EQ(m.m[3][3], 1.0f);
  }
  Mat4 t = Mat4::translation({4, 5, 6});
  // Column 3 starts at element 3 * 4 = 12, so the translation lies in 12 to 14 of the flat array.
  EXPECT_EQ(t.data()[12], 4.0f);
  EXPECT_EQ(t.data()[13], 5.0f);
  EXPECT_EQ(t.data()[14], 6.0f);
}

TEST(Mat4Test, TrsScalesThenRotatesThenTranslates) {
  const std::vector<Vec3> points = {{0, 0, 0}, {1, 0, 0}, {0, 2, -1}, {-3, 4, 5}};
  for (const Pose& p : poses()) {
    SCOPED_TRACE(test::str(p.t) + " " + test::str(p.euler) + " " + test::str(p.s));
    Mat4 m = Mat4::trs(p.t, Quat::euler(p.euler), p.s);
    M3 r = test::rotEuler(p.euler.x, p.euler.y, p.euler.z);
    for (const Vec3& v : points) {
      // The expected values follow the order by hand in double: scale each component, rotate, then
      // add the translation. The sum before translation is kept because transformDirection() must
      // apply rotation and scale but no offset.
      D3 rotated = r * D3{double(v.x) * p.s.x, double(v.y) * p.s.y, double(v.z) * p.s.z};
      D3 expected{rotated.x + p.t.x, rotated.y + p.t.y, rotated.z + p.t.z};
      EXPECT_TRUE(near3(m.transformPoint(v), expected, 1e-5)) << test::str(v);
      EXPECT_TRUE(near3(m.transformDirection(v), rotated, 1e-5)) << test::str(v);
    }
    // Same as composing the separate matrices.
    Mat4 composed = Mat4::translation(p.t) * Mat4::rotation(Quat::euler(p.euler)) * Mat4::scaling(p.s);
    for (int c = 0; c < 4; ++c)
      for (int row = 0; row < 4; ++row) EXPECT_NEAR(composed.m[c][row], m.m[c][row], 1e-5);
  }
}

TEST(Mat4Test, InverseUndoesTheTransform) {
  // Three different nonzero components, so a swapped or dropped axis shows.
  const Vec3 probe{0.7f, -1.3f, 2.9f};
  for (const Pose& p : poses()) {
    SCOPED_TRACE(test::str(p.t) + " " + test::str(p.euler) + " " + test::str(p.s));
    Mat4 m = Mat4::trs(p.t, Quat::euler(p.euler), p.s);
    Mat4 inv = m.inverse();
    // Checked from both sides, then through a point, since a tolerance on elements alone says
    // little about where points land.
    EXPECT_TRUE(nearIdentity(inv * m, 1e-4));
    EXPECT_TRUE(nearIdentity(m * inv, 1e-4));
    EXPECT_TRUE(near3(inv.transformPoint(m.transformPoint(probe)), probe, 1e-4));
  }
  // A projection's last row is not 0, 0, 0, 1, so an inverse that assumes an affine matrix would
  // fail here.
  Mat4 perspective = Mat4::perspective(70, 1.5f, 0.3f, 500);
  EXPECT_TRUE(nearIdentity(perspective.inverse() * perspective, 1e-4));
}

TEST(Mat4Test, InverseOfFlattenedMatrixStaysFinite) {
  // A zero y scale makes the determinant zero and no true inverse exists. The test asks only for
  // finite numbers, not for particular ones.
  Mat4 inv = Mat4::trs({1, 2, 3}, Quat::euler(10, 20, 30), {1, 0, 1}).inverse();
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(inv.data()[i])) << i;
}

TEST(Mat4Test, ProductAppliesRightOperandFirst) {
  // Rotation, translation and uneven scale are mixed so that a * b and b * a differ; with
  // commuting matrices a swapped product would pass.
  Mat4 a = Mat4::trs({1, 2, 3}, Quat::euler(0, 90, 0), {2, 2, 2});
  Mat4 b = Mat4::trs({-4, 0, 1}, Quat::euler(45, 0, 10), {1, 3, 1});
  for (Vec3 v : {Vec3{0, 0, 0}, Vec3{1, -1, 2}}) {
    EXPECT_TRUE(near3((a * b).transformPoint(v), a.transformPoint(b.transformPoint(v)), 1e-5)) << test::str(v);
  }
}

TEST(Mat4Test, PerspectiveMapsFrustumToClipCube) {
  const float fov = 60, aspect = 16.0f / 9.0f, n = 0.1f, f = 100;
  Mat4 p = Mat4::perspective(fov, aspect, n, f);
  // The field of view is the full vertical angle, so the edge uses half of it: at depth 5 the top
  // edge is y = 5 * tan(30°), about 2.89. The side edge is wider by the aspect ratio.
  const float tanHalf = std::tan(30.0f * kDegToRad);
  struct Case {
    Vec3 eye;
    Vec3 ndc;
  };
  // The near plane must map to z = -1 and the far plane to 1. NAN in ndc.z marks points between
  // them, for which only the open range is checked below.
  const std::vector<Case> cases = {
      {{0, 0, n}, {0, 0, -1}},
      {{0, 0, f}, {0, 0, 1}},
      {{0, 5 * tanHalf, 5}, {0, 1, NAN}},                  // top edge
      {{-5 * tanHalf * aspect, 0, 5}, {-1, 0, NAN}},       // left edge
      {{2 * tanHalf * aspect, -2 * tanHalf, 2}, {1, -1, NAN}},
  };
  for (const Case& c : cases) {
    Vec3 out = p.transformPoint(c.eye);
    SCOPED_TRACE(test::str(c.eye) + " -> " + test::str(out));
    EXPECT_NEAR(out.x, c.ndc.x, 1e-5f);
    EXPECT_NEAR(out.y, c.ndc.y, 1e-5f);
    if (!std::isnan(c.ndc.z)) EXPECT_NEAR(out.z, c.ndc.z, 1e-4f);
    else EXPECT_TRUE(out.z > -1 && out.z < 1);
  }
  // Depth grows with distance.
  EXPECT_LT(p.transformPoint({0, 0, 1}).z, p.transformPoint({0, 0, 10}).z);
}

TEST(Mat4Test, OrthographicMapsBoxToClipCube) {
  Mat4 o = Mat4::orthographic(-4, 6, -1, 3, 0.5f, 20);
  EXPECT_TRUE(near3(o.transformPoint({-4, -1, 0.5f}), Vec3{-1, -1, -1}, 1e-6));
  EXPECT_TRUE(near3(o.transformPoint({6, 3, 20}), Vec3{1, 1, 1}, 1e-6));
  // The box's centre: (-4 + 6) / 2 = 1, (-1 + 3) / 2 = 1 and (0.5 + 20) / 2 = 10.25 must land on
  // the origin.
  EXPECT_TRUE(near3(o.transformPoint({1, 1, 10.25f}), Vec3{0, 0, 0}, 1e-6));
}

TEST(Mat4Test, ViewPutsTheCameraAtOriginLookingDownZ) {
  for (const Pose& p : poses()) {
    SCOPED_TRACE(test::str(p.t) + " " + test::str(p.euler));
    Quat rot = Quat::euler(p.euler);
    Mat4 v = Mat4::view(p.t, rot);
    EXPECT_TRUE(near3(v.transformPoint(p.t), Vec3{}, 1e-5));
    // Five units along the camera's own forward becomes +5 in z, not -5: view space keeps the
    // left-handed axes of the world.
    EXPECT_TRUE(near3(v.transformPoint(p.t + rot * Vec3{0, 0, 5}), Vec3{0, 0, 5}, 1e-5));
    EXPECT_TRUE(near3(v.transformPoint(p.t + rot * Vec3{-1, 2, 3}), Vec3{-1, 2, 3}, 1e-5));
    // A view matrix undoes the camera's position and rotation only, so the pose is rebuilt with
    // unit scale and the listed scale is left out.
    EXPECT_TRUE(nearIdentity(v * Mat4::trs(p.t, rot, Vec3::one()), 1e-5));
  }
}

}  // namespace
}  // namespace bw

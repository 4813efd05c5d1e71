/*
 * Builds the expected rotations for the math tests from plain sines and cosines in double, and
 * compares engine results with them. Single-axis matrices are multiplied into an Euler rotation,
 * and a matrix column then tells where a basis vector should go. The comparison helpers return
 * gtest assertion results, so a failing check prints the values and their distance. Rotations are
 * compared by what they do to the basis vectors, which makes q and -q equal, as they describe the
 * same turn.
 */
#pragma once
// Reference rotations for the math tests, built in double precision from the
// textbook matrices so that the engine's quaternion code is checked against
// something it does not share any code with.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "engine/math/Math.h"

namespace bw::test {

struct D3 {
  double x = 0, y = 0, z = 0;
};

// Row-major 3x3 matrix acting on column vectors.
struct M3 {
  // Starts as the identity. The single-axis builders below depend on that and write only the four
  // entries that differ, and tests use M3{} as the rotation that does nothing.
  double a[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

  M3 operator*(const M3& o) const {
    M3 r;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        // r begins as the identity, so each entry is cleared before summing; otherwise the
        // diagonal would come out 1 too large.
        r.a[i][j] = 0;
        for (int k = 0; k < 3; ++k) r.a[i][j] += a[i][k] * o.a[k][j];
      }
    return r;
  }
  D3 operator*(const D3& v) const {
    return {a[0][0] * v.x + a[0][1] * v.y + a[0][2] * v.z, a[1][0] * v.x + a[1][1] * v.y + a[1][2] * v.z,
            a[2][0] * v.x + a[2][1] * v.y + a[2][2] * v.z};
  }
  // Column c is the image of basis vector c, which is what sameRotation() compares with.
  D3 column(int c) const { return {a[0][c], a[1][c], a[2][c]}; }
};

inline double rad(double deg) { return deg * 3.14159265358979323846 / 180.0; }

// A positive turn takes +y towards +z: at 90 degrees column 1 is (0, 0, 1).
inline M3 rotX(double deg) {
  double c = std::cos(rad(deg)), s = std::sin(rad(deg));
  M3 m;
  m.a[1][1] = c; m.a[1][2] = -s;
  m.a[2][1] = s; m.a[2][2] = c;
  return m;
}
// A positive turn takes +z towards +x: at 90 degrees column 2 is (1, 0, 0). The minus sign
// therefore sits below the diagonal, unlike in rotX and rotZ.
inline M3 rotY(double deg) {
  double c = std::cos(rad(deg)), s = std::sin(rad(deg));
  M3 m;
  m.a[0][0] = c; m.a[0][2] = s;
  m.a[2][0] = -s; m.a[2][2] = c;
  return m;
}
// A positive turn takes +x towards +y.
inline M3 rotZ(double deg) {
  double c = std::cos(rad(deg)), s = std::sin(rad(deg));
  M3 m;
  m.a[0][0] = c; m.a[0][1] = -s;
  m.a[1][0] = s; m.a[1][1] = c;
  return m;
}
// Turn about z first, then x, then y.
inline M3 rotEuler(double x, double y, double z) { return rotY(y) * rotX(x) * rotZ(z); }

inline std::string str(const Vec3& v) {
  std::ostringstream s;
  // Nine significant digits are enough to tell any two floats apart in a failure message.
  s.precision(9);
  s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
  return s.str();
}
inline std::string str(const D3& v) { return str(Vec3{float(v.x), float(v.y), float(v.z)}); }
inline std::string str(const Quat& q) {
  std::ostringstream s;
  s.precision(9);
  s << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
  return s.str();
}

inline ::testing::AssertionResult near3(const Vec3& actual, const D3& expected, double tol) {
  // The error is the largest difference in one component, not the distance between the points.
  double d = std::fmax(std::fabs(actual.x - expected.x),
                       std::fmax(std::fabs(actual.y - expected.y), std::fabs(actual.z - expected.z)));
  if (d <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << str(actual) << " differs from " << str(expected) << " by " << d;
}
inline ::testing::AssertionResult near3(const Vec3& actual, const Vec3& expected, double tol) {
  return near3(actual, D3{expected.x, expected.y, expected.z}, tol);
}

// The quaternion must carry each basis vector where the matrix does.
inline ::testing::AssertionResult sameRotation(const Quat& q, const M3& r, double tol) {
  // The order right, up, forward has to match columns 0, 1 and 2.
  const Vec3 basis[3] = {Vec3::right(), Vec3::up(), Vec3::forward()};
  for (int i = 0; i < 3; ++i) {
    auto res = near3(q * basis[i], r.column(i), tol);
    if (!res) return ::testing::AssertionFailure() << "quaternion " << str(q) << ", basis " << i << ": " << res.message();
  }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult sameRotation(const Quat& a, const Quat& b, double tol) {
  const Vec3 basis[3] = {Vec3::right(), Vec3::up(), Vec3::forward()};
  for (int i = 0; i < 3; ++i) {
    auto res = near3(a * basis[i], b * basis[i], tol);
    if (!res) return ::testing::AssertionFailure() << str(a) << " vs " << str(b) << ", basis " << i << ": " << res.message();
  }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult unitLength(const Quat& q, double tol = 1e-5) {
  double l = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
  if (std::fabs(l - 1.0) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << str(q) << " has length " << l;
}

// Difference between two angles in degrees modulo 360, computed in double.
inline double angleGap(double a, double b) {
  // The remainder lies in [0, 360); the smaller of it and its complement is the gap. For 350 and
  // 10 that is min(340, 20) = 20, so angles on either side of 0 count as close.
  double d = std::fmod(std::fabs(a - b), 360.0);
  return std::fmin(d, 360.0 - d);
}

}  // namespace bw::test

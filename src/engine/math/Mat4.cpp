/*
 * Builds transform, projection and view matrices, and multiplies, applies and inverts them.
 * Vectors are columns on the right of the matrix, so in a * b it is b that acts first, and
 * translation sits in m[3][0..2]. The builders start from the identity that a default Mat4 holds
 * and write only the entries that differ, so they depend on that default.
 */
#include "engine/math/Mat4.h"

#include <cmath>

namespace bw {

Mat4 Mat4::translation(const Vec3& t) {
  Mat4 r;
  r.m[3][0] = t.x;
  r.m[3][1] = t.y;
  r.m[3][2] = t.z;
  return r;
}

Mat4 Mat4::scaling(const Vec3& s) {
  Mat4 r;
  r.m[0][0] = s.x;
  r.m[1][1] = s.y;
  r.m[2][2] = s.z;
  return r;
}

// Does not normalise, so q must have unit length or the result also distorts. A 90 degree turn
// about y (y = w = 0.7071) gives m[0][2] = 2 * (0 - 0.5) = -1: +x is carried to -z.
Mat4 Mat4::rotation(const Quat& q) {
  Mat4 r;
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  r.m[0][0] = 1 - 2 * (yy + zz);
  r.m[0][1] = 2 * (xy + wz);
  r.m[0][2] = 2 * (xz - wy);
  r.m[1][0] = 2 * (xy - wz);
  r.m[1][1] = 1 - 2 * (xx + zz);
  r.m[1][2] = 2 * (yz + wx);
  r.m[2][0] = 2 * (xz + wy);
  r.m[2][1] = 2 * (yz - wx);
  r.m[2][2] = 1 - 2 * (xx + yy);
  return r;
}

Mat4 Mat4::trs(const Vec3& t, const Quat& q, const Vec3& s) {
  Mat4 r = rotation(q);
  // Scaling the three basis columns equals translation * rotation * scaling without two full
  // products: a point is scaled, then turned, then moved.
  for (int row = 0; row < 3; ++row) {
    r.m[0][row] *= s.x;
    r.m[1][row] *= s.y;
    r.m[2][row] *= s.z;
  }
  r.m[3][0] = t.x;
  r.m[3][1] = t.y;
  r.m[3][2] = t.z;
  return r;
}

Mat4 Mat4::perspective(float fovYDegrees, float aspect, float n, float f) {
  Mat4 r;
  float t = 1.0f / std::tan(fovYDegrees * kDegToRad * 0.5f);
  r.m[0][0] = t / aspect;
  r.m[1][1] = t;
  // With n = 1 and f = 3 the two depth entries are 2 and -3, so z = 1 gives (2 - 3) / 1 = -1 and z
  // = 3 gives (6 - 3) / 3 = 1.
  r.m[2][2] = (f + n) / (f - n);
  // Puts the view-space z into w, so the later division by w shrinks distant things.
  r.m[2][3] = 1.0f;
  r.m[3][2] = -2.0f * f * n / (f - n);
  // Clears the identity's 1, which would otherwise be added to w.
  r.m[3][3] = 0.0f;
  return r;
}

// Maps the box to -1..1 on each axis and leaves w at 1. With l = 0 and rt = 4 the scale is 0.5 and
// the offset -1, so x = 4 lands on 1. Opposite bounds must differ, as their difference is a
// divisor.
Mat4 Mat4::orthographic(float l, float rt, float b, float t, float n, float f) {
  Mat4 r;
  r.m[0][0] = 2.0f / (rt - l);
  r.m[1][1] = 2.0f / (t - b);
  r.m[2][2] = 2.0f / (f - n);
  r.m[3][0] = -(rt + l) / (rt - l);
  r.m[3][1] = -(t + b) / (t - b);
  r.m[3][2] = -(f + n) / (f - n);
  return r;
}

Mat4 Mat4::view(const Vec3& eye, const Quat& rot) {
  // Moves the eye to the origin first, then undoes the camera's turn. Quat::inverse only negates
  // x, y and z, so rot must have unit length.
  return rotation(rot.inverse()) * translation(-eye);
}

Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float s = 0;
      // Column c of the result is this matrix applied to column c of o.
      for (int k = 0; k < 4; ++k) s += m[k][row] * o.m[c][k];
      r.m[c][row] = s;
    }
  return r;
}

Vec3 Mat4::transformPoint(const Vec3& p) const {
  float x = m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0];
  float y = m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1];
  float z = m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2];
  float w = m[0][3] * p.x + m[1][3] * p.y + m[2][3] * p.z + m[3][3];
  // Perspective divide, not needed when w is 1. At w = 0 the point comes back undivided instead of
  // as infinities.
  if (w != 0.0f && w != 1.0f) return {x / w, y / w, z / w};
  return {x, y, z};
}

Vec3 Mat4::transformDirection(const Vec3& d) const {
  // Leaves out the translation column and does not renormalise, so a scale in the matrix changes
  // the length.
  return {m[0][0] * d.x + m[1][0] * d.y + m[2][0] * d.z, m[0][1] * d.x + m[1][1] * d.y + m[2][1] * d.z,
          m[0][2] * d.x + m[1][2] * d.y + m[2][2] * d.z};
}

Mat4 Mat4::inverse() const {
  // Cofactor method on the flat array, where a[4 * col + row] is m[col][row]. inv collects the
  // cofactors already transposed, so dividing by the determinant is all that remains.
  const float* a = data();
  float inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  Mat4 r;
  // A matrix that cannot be inverted, such as one with a zero scale, gives the identity. The limit
  // is absolute: a uniform scale of 1e-7 has determinant 1e-21 and already falls under it.
  if (std::fabs(det) < 1e-20f) return r;
  float invDet = 1.0f / det;
  float* out = &r.m[0][0];
  for (int i = 0; i < 16; ++i) out[i] = inv[i] * invDet;
  return r;
}

}  // namespace bw

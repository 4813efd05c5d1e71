#pragma once
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"

namespace bw {

// 4x4 matrix, column-major (m[col][row]) as OpenGL expects.
struct Mat4 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  static Mat4 identity() { return {}; }
  static Mat4 translation(const Vec3& t);
  static Mat4 scaling(const Vec3& s);
  static Mat4 rotation(const Quat& q);
  static Mat4 trs(const Vec3& t, const Quat& r, const Vec3& s);
  // Left-handed perspective looking down +z; depth to [-1, 1] clip space.
  static Mat4 perspective(float fovYDegrees, float aspect, float nearZ, float farZ);
  static Mat4 orthographic(float left, float right, float bottom, float top, float nearZ, float farZ);
  // View matrix of a camera at `eye` with rotation `rot` (looking along rot * +z).
  static Mat4 view(const Vec3& eye, const Quat& rot);

  Mat4 operator*(const Mat4& o) const;
  Vec3 transformPoint(const Vec3& p) const;
  Vec3 transformDirection(const Vec3& d) const;
  Mat4 inverse() const;
  const float* data() const { return &m[0][0]; }
};

}  // namespace bw

#pragma once
#include "engine/math/Vec3.h"

namespace bw {

// Unit quaternion rotation. Euler angles follow the save format: degrees,
// applied first about z, then about x, then about y (q = qy * qx * qz).
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;

  constexpr Quat() = default;
  constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  static constexpr Quat identity() { return {0, 0, 0, 1}; }

  // Rotation of `degrees` about `axis` (need not be unit length).
  static Quat angleAxis(float degrees, const Vec3& axis);
  static Quat euler(float xDeg, float yDeg, float zDeg);
  static Quat euler(const Vec3& degrees) { return euler(degrees.x, degrees.y, degrees.z); }
  // Rotation whose forward (+z) points along `forward` and whose up is as
  // close to `up` as possible. A zero forward gives the identity.
  static Quat lookRotation(const Vec3& forward, const Vec3& up = Vec3::up());
  // Shortest rotation carrying direction `from` onto `to`.
  static Quat fromToRotation(const Vec3& from, const Vec3& to);
  static Quat slerp(const Quat& a, const Quat& b, float t);
  static Quat nlerp(const Quat& a, const Quat& b, float t);
  static Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees);
  static float dot(const Quat& a, const Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  // Angle between two rotations, in degrees.
  static float angle(const Quat& a, const Quat& b);

  // Each component in [0, 360).
  Vec3 eulerAngles() const;
  Quat inverse() const { return {-x, -y, -z, w}; }
  Quat normalized() const;
  bool isFinite() const;

  Quat operator*(const Quat& q) const {
    return {w * q.x + x * q.w + y * q.z - z * q.y,
            w * q.y + y * q.w + z * q.x - x * q.z,
            w * q.z + z * q.w + x * q.y - y * q.x,
            w * q.w - x * q.x - y * q.y - z * q.z};
  }
  Vec3 operator*(const Vec3& v) const {
    // v' = v + 2w(u x v) + 2 u x (u x v)
    Vec3 u{x, y, z};
    Vec3 t = Vec3::cross(u, v) * 2.0f;
    return v + t * w + Vec3::cross(u, t);
  }
  constexpr bool operator==(const Quat&) const = default;
};

}  // namespace bw

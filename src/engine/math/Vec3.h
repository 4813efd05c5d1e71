/*
 * A three-float vector with the products, blends and limits that the rotation and matrix code
 * builds on. Functions return new values, except for the compound operators, the writable index
 * and smoothDamp, which updates the caller's velocity. slerp is only declared here: its definition
 * in Quat.cpp needs Quat, whose header includes this one.
 */
#pragma once
#include <cmath>

#include "engine/math/Scalar.h"

namespace bw {

// A point or direction in metres; x right, y up, z forward (left-handed).
struct Vec3 {
  float x = 0, y = 0, z = 0;

  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  static constexpr Vec3 zero() { return {0, 0, 0}; }
  static constexpr Vec3 one() { return {1, 1, 1}; }
  static constexpr Vec3 up() { return {0, 1, 0}; }
  static constexpr Vec3 down() { return {0, -1, 0}; }
  static constexpr Vec3 right() { return {1, 0, 0}; }
  static constexpr Vec3 left() { return {-1, 0, 0}; }
  static constexpr Vec3 forward() { return {0, 0, 1}; }
  static constexpr Vec3 back() { return {0, 0, -1}; }

  constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vec3& operator+=(const Vec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vec3& operator-=(const Vec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  Vec3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
  constexpr bool operator==(const Vec3&) const = default;
  // Index 0 is x and 1 is y; every other value, even one out of range, reads z.
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }

  float length() const { return std::sqrt(x * x + y * y + z * z); }
  constexpr float sqrLength() const { return x * x + y * y + z * z; }
  // Vectors of length 1e-5 or less normalise to zero.
  Vec3 normalized() const {
    float l = length();
    return l > 1e-5f ? Vec3{x / l, y / l, z / l} : Vec3{};
  }
  bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

  static constexpr float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // right x up gives forward. Swapping the arguments flips the sign, so their order decides which
  // way a normal points.
  static constexpr Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static constexpr Vec3 scale(const Vec3& a, const Vec3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static float distance(const Vec3& a, const Vec3& b) { return (a - b).length(); }
  static Vec3 lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * clamp01(t); }
  // Runs past the ends: t = 2 lands as far beyond b as a is before it.
  static Vec3 lerpUnclamped(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }
  // fmin and fmax return the other argument when one is NaN, so a NaN in one vector does not
  // displace a number in the other.
  static Vec3 min(const Vec3& a, const Vec3& b) { return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)}; }
  static Vec3 max(const Vec3& a, const Vec3& b) { return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)}; }
  static Vec3 project(const Vec3& v, const Vec3& onNormal) {
    float d = dot(onNormal, onNormal);
    // Dividing by the squared length lets onNormal have any usable length: (3, 4, 0) onto (2, 0,
    // 0) gives 2 * (6 / 4) = 3 along x. A near-zero normal gives zero, so projectOnPlane then
    // returns v unchanged.
    return d < kEpsilon ? Vec3{} : onNormal * (dot(v, onNormal) / d);
  }
  static Vec3 projectOnPlane(const Vec3& v, const Vec3& planeNormal) { return v - project(v, planeNormal); }
  static Vec3 clampMagnitude(const Vec3& v, float maxLength) {
    float l2 = v.sqrLength();
    // Only shortens: a vector within the limit comes back untouched.
    if (l2 > maxLength * maxLength) return v * (maxLength / std::sqrt(l2));
    return v;
  }
  static Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
    Vec3 d = target - current;
    float l = d.length();
    // Returning target itself avoids creeping around it through rounding. The zero test covers a
    // negative maxDelta, where d / l would otherwise divide by zero.
    if (l <= maxDelta || l == 0.0f) return target;
    return current + d / l * maxDelta;
  }
  // Angle between two directions, in degrees.
  static float angle(const Vec3& a, const Vec3& b) {
    float denom = std::sqrt(a.sqrLength() * b.sqrLength());
    // A zero-length vector has no direction, so the angle is given as 0.
    if (denom < 1e-15f) return 0.0f;
    // Rounding can carry the cosine of parallel vectors just past 1, outside the domain of acos.
    return std::acos(std::clamp(dot(a, b) / denom, -1.0f, 1.0f)) * kRadToDeg;
  }
  // Spherical interpolation of directions: angle and length are interpolated.
  static Vec3 slerp(const Vec3& a, const Vec3& b, float t);
  // Damps each axis on its own with no speed limit. The caller must keep velocity between calls.
  // The bw:: is needed because the plain name would find this member.
  static Vec3 smoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime, float dt) {
    return {bw::smoothDamp(current.x, target.x, velocity.x, smoothTime, dt),
            bw::smoothDamp(current.y, target.y, velocity.y, smoothTime, dt),
            bw::smoothDamp(current.z, target.z, velocity.z, smoothTime, dt)};
  }
};

// Lets the scalar stand on the left as well.
inline constexpr Vec3 operator*(float s, const Vec3& v) { return v * s; }

}  // namespace bw

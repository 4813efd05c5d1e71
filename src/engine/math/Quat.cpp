/*
 * Builds, converts and blends rotations, and swings Vec3 directions with the same tools. Special
 * cases pass from one method to another: lookRotation falls back to fromToRotation, which uses
 * angleAxis for opposite directions, while rotateTowards measures with angle and steps with slerp,
 * which leaves small arcs to nlerp. Inputs too short to have a direction give the identity or a
 * plain lerp, not a division by zero.
 */
#include "engine/math/Quat.h"

#include <algorithm>
#include <cmath>

namespace bw {

Quat Quat::angleAxis(float degrees, const Vec3& axis) {
  Vec3 n = axis.normalized();
  if (n.sqrLength() == 0.0f) return identity();
  // A unit quaternion stores half the angle: 90 degrees about y gives (0, 0.707, 0, 0.707).
  float half = degrees * kDegToRad * 0.5f;
  float s = std::sin(half);
  return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::euler(float xDeg, float yDeg, float zDeg) {
  // The product turn(y) * turn(x) * turn(z) written out: every loaded object
  // and every pose set by angles comes through here.
  const float hx = xDeg * kDegToRad * 0.5f, hy = yDeg * kDegToRad * 0.5f, hz = zDeg * kDegToRad * 0.5f;
  const float sx = std::sin(hx), cx = std::cos(hx);
  const float sy = std::sin(hy), cy = std::cos(hy);
  const float sz = std::sin(hz), cz = std::cos(hz);
  return Quat{cy * sx * cz + sy * cx * sz, sy * cx * cz - cy * sx * sz, cy * cx * sz - sy * sx * cz,
              cy * cx * cz + sy * sx * sz}
      .normalized();
}

Quat Quat::normalized() const {
  float l = std::sqrt(x * x + y * y + z * z + w * w);
  if (l < 1e-12f) return identity();
  return {x / l, y / l, z / l, w / l};
}

bool Quat::isFinite() const {
  return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w);
}

Vec3 Quat::eulerAngles() const {
  Quat q = normalized();
  // Rotation matrix entries needed for R = Ry * Rx * Rz.
  float r00 = 1 - 2 * (q.y * q.y + q.z * q.z);
  float r02 = 2 * (q.x * q.z + q.w * q.y);
  float r10 = 2 * (q.x * q.y + q.w * q.z);
  float r11 = 1 - 2 * (q.x * q.x + q.z * q.z);
  float r12 = 2 * (q.y * q.z - q.w * q.x);
  float r20 = 2 * (q.x * q.z - q.w * q.y);
  float r22 = 1 - 2 * (q.x * q.x + q.y * q.y);

  // r12 is -sin x; rounding can push it just past 1, where asin would return NaN.
  float sinX = std::clamp(-r12, -1.0f, 1.0f);
  float ex, ey, ez;
  if (std::fabs(sinX) > 0.9999995f) {
    // Gimbal lock: x at +-90 degrees, z folded into y.
    ex = std::copysign(90.0f, sinX);
    ez = 0.0f;
    ey = std::atan2(-r20, r00) * kRadToDeg;
  } else {
    ex = std::asin(sinX) * kRadToDeg;
    // Both arguments carry the factor cos x, which cancels in atan2 but vanishes near 90 degrees,
    // hence the branch above.
    ey = std::atan2(r02, r22) * kRadToDeg;
    ez = std::atan2(r10, r11) * kRadToDeg;
  }
  return {wrapAngle360(ex), wrapAngle360(ey), wrapAngle360(ez)};
}

Quat Quat::lookRotation(const Vec3& forward, const Vec3& up) {
  Vec3 f = forward.normalized();
  if (f.sqrLength() == 0.0f) return identity();
  Vec3 r = Vec3::cross(up, f);
  if (r.sqrLength() < 1e-12f) {
    // Forward parallel to up: rotate straight from +z onto forward.
    return fromToRotation(Vec3::forward(), f);
  }
  r = r.normalized();
  Vec3 u = Vec3::cross(f, r);
  // Columns of the rotation matrix are r, u, f.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quat q;
  // The branches keep the divisor s, four times one component, away from zero. A half turn about y
  // has trace -1 and m11 = 1, so s = 4 and q = (0, 1, 0, 0).
  if (trace > 0.0f) {
    float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

Quat Quat::fromToRotation(const Vec3& from, const Vec3& to) {
  Vec3 a = from.normalized(), b = to.normalized();
  if (a.sqrLength() == 0.0f || b.sqrLength() == 0.0f) return identity();
  float d = Vec3::dot(a, b);
  // Opposite directions leave both the cross product and 1 + d near zero, so a half turn about a
  // perpendicular of a is used; up steps in when a lies along x.
  if (d < -0.999999f) {
    Vec3 axis = Vec3::cross(Vec3::right(), a);
    if (axis.sqrLength() < 1e-6f) axis = Vec3::cross(Vec3::up(), a);
    return angleAxis(180.0f, axis);
  }
  Vec3 c = Vec3::cross(a, b);
  // This is the half-angle quaternion up to scale, found without trigonometry: x onto y gives (0,
  // 0, 1, 1), normalised to 90 degrees about z.
  return Quat{c.x, c.y, c.z, 1.0f + d}.normalized();
}

Quat Quat::nlerp(const Quat& a, const Quat& b, float t) {
  t = clamp01(t);
  // q and -q are the same rotation; flipping b takes the shorter way round.
  float sign = dot(a, b) < 0.0f ? -1.0f : 1.0f;
  Quat q{a.x + (b.x * sign - a.x) * t, a.y + (b.y * sign - a.y) * t, a.z + (b.z * sign - a.z) * t,
         a.w + (b.w * sign - a.w) * t};
  return q.normalized();
}

Quat Quat::slerp(const Quat& a, const Quat& b, float t) {
  t = clamp01(t);
  float d = dot(a, b);
  Quat bb = b;
  if (d < 0.0f) {
    d = -d;
    bb = {-b.x, -b.y, -b.z, -b.w};
  }
  // Below about 3.6 degrees apart, sin(theta) is too small to divide by and the straight blend is
  // nearly the same.
  if (d > 0.9995f) return nlerp(a, bb, t);
  float theta = std::acos(d);
  float s = std::sin(theta);
  float wa = std::sin((1.0f - t) * theta) / s;
  float wb = std::sin(t * theta) / s;
  return Quat{a.x * wa + bb.x * wb, a.y * wa + bb.y * wb, a.z * wa + bb.z * wb, a.w * wa + bb.w * wb}
      .normalized();
}

float Quat::angle(const Quat& a, const Quat& b) {
  float d = std::min(std::fabs(dot(a.normalized(), b.normalized())), 1.0f);
  // acos magnifies rounding near 1, so rotations under about 0.16 degrees apart count as equal.
  return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * kRadToDeg;
}

Quat Quat::rotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
  float a = angle(from, to);
  // Avoids a division by zero and lands exactly on the target. Otherwise 90 degrees apart with
  // maxDegrees 30 gives t = 1/3.
  if (a == 0.0f) return to;
  return slerp(from, to, std::min(1.0f, maxDegrees / a));
}

Vec3 Vec3::slerp(const Vec3& a, const Vec3& b, float t) {
  t = clamp01(t);
  float la = a.length(), lb = b.length();
  if (la < 1e-6f || lb < 1e-6f) return lerp(a, b, t);
  Vec3 na = a / la, nb = b / lb;
  float d = std::clamp(dot(na, nb), -1.0f, 1.0f);
  float theta = std::acos(d) * t;
  // The part of nb perpendicular to na; it vanishes when they are parallel or opposite.
  Vec3 rel = (nb - na * d);
  Vec3 dir;
  if (rel.sqrLength() < 1e-12f) {
    if (d > 0.0f) {
      dir = na;
    } else {
      // Opposite directions: turn about any perpendicular axis.
      Vec3 axis = cross(na, Vec3::right());
      if (axis.sqrLength() < 1e-6f) axis = cross(na, Vec3::up());
      dir = Quat::angleAxis(theta * kRadToDeg, axis) * na;
    }
  } else {
    rel = rel.normalized();
    dir = na * std::cos(theta) + rel * std::sin(theta);
  }
  // Length blends apart from direction: (2, 0, 0) to (0, 4, 0) at t = 0.5 gives length 3, about
  // (2.12, 2.12, 0).
  return dir * (la + (lb - la) * t);
}

}  // namespace bw

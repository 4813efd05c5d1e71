/*
 * A plain 2D float vector passed by value, with the arithmetic, length and clamping helpers that
 * 2D code needs.
 */
#pragma once
#include <cmath>

#include "engine/math/Scalar.h"

namespace bw {

struct Vec2 {
  float x = 0, y = 0;

  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  // Zero is not checked: the result is then infinite or NaN, which isFinite() detects.
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
  Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
  Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
  // Exact comparison of both components, with no tolerance as in approximately().
  constexpr bool operator==(const Vec2&) const = default;

  float length() const { return std::sqrt(x * x + y * y); }
  constexpr float sqrLength() const { return x * x + y * y; }
  // Vectors of length 1e-5 or less normalise to zero.
  Vec2 normalized() const {
    float l = length();
    return l > 1e-5f ? Vec2{x / l, y / l} : Vec2{};
  }
  bool isFinite() const { return std::isfinite(x) && std::isfinite(y); }

  static float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
  static float distance(Vec2 a, Vec2 b) { return (a - b).length(); }
  // Compares squares, so the root is taken only when shortening: (3, 4) with maxLength 2.5 has 25
  // > 6.25 and scales by 0.5 to (1.5, 2). maxLength must not be negative, since squaring hides its
  // sign.
  static Vec2 clampMagnitude(Vec2 v, float maxLength) {
    float l2 = v.sqrLength();
    if (l2 > maxLength * maxLength) return v * (maxLength / std::sqrt(l2));
    return v;
  }
};

inline constexpr Vec2 operator*(float s, Vec2 v) { return v * s; }

}  // namespace bw

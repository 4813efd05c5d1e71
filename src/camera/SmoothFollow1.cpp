/*
 * Follows by closing a share of the gap each frame: start() records the x and z offset once, and
 * update() aims at that offset from wherever the target is now.
 */
#include "camera/SmoothFollow1.h"

#include "engine/app/Engine.h"
#include "engine/math/Scalar.h"

namespace bw {

BW_REFLECT(SmoothFollow1, Component, field("target", &SmoothFollow1::target),
           field("initialDistanceX", &SmoothFollow1::initialDistanceX),
           field("initialDistanceZ", &SmoothFollow1::initialDistanceZ))

namespace {
constexpr float kFollowRate = 10;  // per second
}  // namespace

void SmoothFollow1::start() {
  const GameObject* t = target.get();
  if (!t) return;
  const Vec3 own = transform().position(), goal = t->transform().position();
  initialDistanceX = own.x - goal.x;
  initialDistanceZ = own.z - goal.z;
}

void SmoothFollow1::update() {
  const GameObject* t = target.get();
  if (!t) return;
  const Vec3 at = t->transform().position();
  const Vec3 goal{at.x + initialDistanceX, at.y, at.z + initialDistanceZ};
  // At 0.02 s a frame k is 0.2, a fifth of the remaining gap; the clamp stops a long frame from
  // overshooting the goal.
  const float k = clamp01(Engine::current().time().deltaTime() * kFollowRate);
  transform().setPosition(Vec3::lerp(transform().position(), goal, k));
}

}  // namespace bw

/*
 * Keeps a capsule's radius, height and axis valid and builds its shape from them. The setters drop
 * out early on refused or unchanged values, so shapeChanged() runs only for a real change.
 */
#include "engine/physics/CapsuleCollider.h"

#include <cmath>
#include <string>

#include "engine/log/Log.h"
#include "engine/log/Refusal.h"
#include "engine/scene/GameObject.h"

namespace bw {

BW_REFLECT(CapsuleCollider, PrimitiveCollider,
           property("radius", &CapsuleCollider::radius, &CapsuleCollider::setRadius),
           property("height", &CapsuleCollider::height, &CapsuleCollider::setHeight),
           property("direction", &CapsuleCollider::direction, &CapsuleCollider::setDirection))

CapsuleCollider::CapsuleCollider(float radius, float height, int direction, const Vec3& center) {
  // Arguments are judged one by one: a NaN radius leaves 0.5 in place while a good height beside
  // it is still taken.
  if (std::isfinite(radius)) radius_ = std::fabs(radius);
  if (std::isfinite(height)) height_ = std::fabs(height);
  if (direction >= 0 && direction <= 2) direction_ = direction;
  if (center.isFinite()) center_ = center;
}

void CapsuleCollider::setRadius(float r) {
  if (refuseNonFiniteOn("CapsuleCollider", gameObject().name(), "radius", r)) return;
  // The sign goes before the comparison, so -0.5 over a stored 0.5 is no change.
  r = std::fabs(r);
  if (r == radius_) return;
  radius_ = r;
  shapeChanged();
}

void CapsuleCollider::setHeight(float h) {
  if (refuseNonFiniteOn("CapsuleCollider", gameObject().name(), "height", h)) return;
  h = std::fabs(h);
  if (h == height_) return;
  height_ = h;
  shapeChanged();
}

void CapsuleCollider::setDirection(int axis) {
  if (axis < 0 || axis > 2) {
    Log::warning("CapsuleCollider on \"" + gameObject().name() + "\": direction " + std::to_string(axis) +
                 " refused (0 x, 1 y, 2 z)");
    return;
  }
  if (axis == direction_) return;
  direction_ = axis;
  shapeChanged();
}

// Radius and height are passed on as stored; no setter ties one to the other, so they can be set
// in either order.
Collider::Shape CapsuleCollider::shape() const { return Shape::capsule(center_, radius_, height_, direction_); }

}  // namespace bw

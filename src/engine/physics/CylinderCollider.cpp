/*
 * Validates and stores the cylinder's dimensions and hands them on as a Shape. Each setter refuses
 * bad input, returns early when nothing changes, and otherwise stores the value before calling
 * shapeChanged(). The constructor applies the same checks silently and notifies nobody.
 */
#include "engine/physics/CylinderCollider.h"

#include <cmath>
#include <string>

#include "engine/log/Log.h"
#include "engine/log/Refusal.h"
#include "engine/scene/GameObject.h"

namespace bw {

BW_REFLECT(CylinderCollider, PrimitiveCollider,
           property("radius", &CylinderCollider::radius, &CylinderCollider::setRadius),
           property("height", &CylinderCollider::height, &CylinderCollider::setHeight),
           property("direction", &CylinderCollider::direction, &CylinderCollider::setDirection))

CylinderCollider::CylinderCollider(float radius, float height, int direction, const Vec3& center) {
  // A bad argument leaves the member's default in place: a NaN radius keeps 0.5 and direction 3
  // keeps 1, while a radius of -2 becomes 2.
  if (std::isfinite(radius)) radius_ = std::fabs(radius);
  if (std::isfinite(height)) height_ = std::fabs(height);
  if (direction >= 0 && direction <= 2) direction_ = direction;
  if (center.isFinite()) center_ = center;
}

void CylinderCollider::setRadius(float r) {
  if (refuseNonFiniteOn("CylinderCollider", gameObject().name(), "radius", r)) return;
  // The sign is dropped before the comparison, so setting -0.5 on a radius of 0.5 counts as no
  // change.
  r = std::fabs(r);
  if (r == radius_) return;
  radius_ = r;
  shapeChanged();
}

void CylinderCollider::setHeight(float h) {
  if (refuseNonFiniteOn("CylinderCollider", gameObject().name(), "height", h)) return;
  h = std::fabs(h);
  if (h == height_) return;
  height_ = h;
  shapeChanged();
}

void CylinderCollider::setDirection(int axis) {
  // Refused rather than clamped, so the previous direction stays in force.
  if (axis < 0 || axis > 2) {
    Log::warning("CylinderCollider on \"" + gameObject().name() + "\": direction " + std::to_string(axis) +
                 " refused (0 x, 1 y, 2 z)");
    return;
  }
  if (axis == direction_) return;
  direction_ = axis;
  shapeChanged();
}

// Fills just the fields a cylinder uses; halfExtents, points and triangles keep their defaults.
// Scale is not applied here, as Collider::bounds() does that itself.
Collider::Shape CylinderCollider::shape() const {
  Shape s;
  s.kind = Shape::Cylinder;
  s.center = center_;
  s.radius = radius_;
  s.height = height_;
  s.axis = direction_;
  return s;
}

}  // namespace bw

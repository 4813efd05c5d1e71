/*
 * A sphere around the base class's centre; shape() hands both values out as a fresh description,
 * and setRadius() reports each real change through shapeChanged().
 */
#include "engine/physics/SphereCollider.h"

#include <cmath>

#include "engine/log/Log.h"
#include "engine/log/Refusal.h"
#include "engine/scene/GameObject.h"

namespace bw {

BW_REFLECT(SphereCollider, PrimitiveCollider, property("radius", &SphereCollider::radius, &SphereCollider::setRadius))

SphereCollider::SphereCollider(float radius, const Vec3& center) {
  // A non-finite radius leaves the default 0.5; a negative one loses its sign.
  if (std::isfinite(radius)) radius_ = std::fabs(radius);
  if (center.isFinite()) center_ = center;
}

void SphereCollider::setRadius(float r) {
  if (refuseNonFiniteOn("SphereCollider", gameObject().name(), "radius", r)) return;
  r = std::fabs(r);
  // Setting -0.5 over 0.5 stops here.
  if (r == radius_) return;
  radius_ = r;
  shapeChanged();
}

Collider::Shape SphereCollider::shape() const {
  Shape s;
  s.kind = Shape::Sphere;
  s.center = center_;
  s.radius = radius_;
  return s;
}

}  // namespace bw

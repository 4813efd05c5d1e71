/*
 * Keeps a box's edge lengths as finite magnitudes and gives them to the collider base as half
 * extents, announcing real changes through shapeChanged().
 */
#include "engine/physics/BoxCollider.h"

#include <cmath>

#include "engine/log/Log.h"
#include "engine/log/Refusal.h"
#include "engine/scene/GameObject.h"

namespace bw {

BW_REFLECT(BoxCollider, PrimitiveCollider, property("size", &BoxCollider::size, &BoxCollider::setSize))

namespace {
Vec3 magnitude(const Vec3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
}  // namespace

BoxCollider::BoxCollider(const Vec3& size, const Vec3& center) {
  // A non-finite argument is skipped without a log line, so the default stays.
  if (size.isFinite()) size_ = magnitude(size);
  if (center.isFinite()) center_ = center;
}

void BoxCollider::setSize(const Vec3& s) {
  if (refuseNonFiniteOn("BoxCollider", gameObject().name(), "size", s)) return;
  Vec3 m = magnitude(s);
  // Compared after the signs are dropped, so -2 over a stored 2 changes nothing.
  if (m == size_) return;
  size_ = m;
  shapeChanged();
}

Collider::Shape BoxCollider::shape() const {
  Shape s;
  s.kind = Shape::Box;
  s.center = center_;
  s.halfExtents = size_ * 0.5f;
  return s;
}

}  // namespace bw

#pragma once
// A sphere of `radius` around `center`; the radius scales with the largest
// magnitude of the object's lossy scale.
#include "engine/physics/Collider.h"

namespace bw {

class SphereCollider : public PrimitiveCollider {
  BW_COMPONENT(SphereCollider)
 public:
  SphereCollider() = default;
  explicit SphereCollider(float radius, const Vec3& center = {});

  float radius() const { return radius_; }
  void setRadius(float r);

  Shape shape() const override;

 private:
  float radius_ = 0.5f;
};

}  // namespace bw

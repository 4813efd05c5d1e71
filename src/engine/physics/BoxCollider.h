#pragma once
// A box of `size` (local units, scaled by the object's lossy scale) around
// `center`.
#include "engine/physics/Collider.h"

namespace bw {

class BoxCollider : public PrimitiveCollider {
  BW_COMPONENT(BoxCollider)
 public:
  BoxCollider() = default;
  explicit BoxCollider(const Vec3& size, const Vec3& center = {});

  const Vec3& size() const { return size_; }
  // Negative lengths are taken as their magnitude.
  void setSize(const Vec3& s);

  Shape shape() const override;

 private:
  Vec3 size_{1, 1, 1};
};

}  // namespace bw

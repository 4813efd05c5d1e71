#pragma once
// A round cylinder around `center`: `height` is its length along `direction`
// (0 x, 1 y, 2 z), its flat ends at ±height/2. The height scales with the
// object's scale along that axis, the radius with the larger of the other
// two. Unlike a capsule it stands on its ends and rolls on its side, which is
// what wheels, barrels and pillars need.
#include "engine/physics/Collider.h"

namespace bw {

class CylinderCollider : public PrimitiveCollider {
  BW_COMPONENT(CylinderCollider)
 public:
  CylinderCollider() = default;
  CylinderCollider(float radius, float height, int direction = 1, const Vec3& center = {});

  float radius() const { return radius_; }
  void setRadius(float r);
  float height() const { return height_; }
  void setHeight(float h);
  int direction() const { return direction_; }
  // 0, 1 or 2; anything else is refused with a log line.
  void setDirection(int axis);

  Shape shape() const override;

 private:
  float radius_ = 0.5f;  // metres before scale
  float height_ = 1.0f;  // metres before scale
  int direction_ = 1;
};

}  // namespace bw

#pragma once
// A capsule around `center`: `height` is the overall length along
// `direction` (0 x, 1 y, 2 z) with the caps included, never less than twice
// the radius. The height scales with the object's scale along that axis, the
// radius with the larger of the other two.
#include "engine/physics/Collider.h"

namespace bw {

class CapsuleCollider : public PrimitiveCollider {
  BW_COMPONENT(CapsuleCollider)
 public:
  CapsuleCollider() = default;
  CapsuleCollider(float radius, float height, int direction = 1, const Vec3& center = {});

  float radius() const { return radius_; }
  void setRadius(float r);
  float height() const { return height_; }
  void setHeight(float h);
  int direction() const { return direction_; }
  // 0, 1 or 2; anything else is refused with a log line.
  void setDirection(int axis);

  Shape shape() const override;

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

}  // namespace bw

#pragma once
// A view of the scene. Of the enabled cameras the one with the highest
// depth renders; among equals the one enabled last, so activating a seat or
// chase camera takes the view and deactivating it gives the view back.
#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace bw {

struct Ray {
  Vec3 origin;
  Vec3 direction;  // unit length
};

class Camera : public Component {
  BW_COMPONENT(Camera)

 public:
  float fieldOfView = 60;  // vertical, degrees
  float nearClip = 0.1f;   // metres; data key "near"
  float farClip = 1000;    // metres; data key "far"
  float depth = 0;

  // The camera that renders `scene` now, or null.
  static Camera* current(Scene& scene);

  Mat4 viewMatrix() const;
  // Screen pixels (origin bottom left) and depth in metres along the view;
  // z < 0 for points behind the camera.
  Vec3 worldToScreenPoint(const Vec3& world, Vec2 screenSize) const;
  // The ray from the camera through a screen point (pixels, origin bottom left).
  Ray screenPointToRay(Vec2 screenPoint, Vec2 screenSize) const;

  void onEnable() override;
  void onDisable() override;
  uint64_t enableSerial() const { return enableSerial_; }

 private:
  friend class RenderWorld;
  uint64_t enableSerial_ = 0;
  int worldIndex_ = -1;
};

}  // namespace bw

#pragma once
// Sway of the first-person weapons: when the view turns, the object is
// pushed against the turn, in its parent's frame, by up to `maxAmount` on
// each axis, and eases back to its rest position, so that it lags behind the
// look. It follows the camera's own look input and sensitivity, and holds
// still while the gravity gun turns a held object.
#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace bw {

class GraviPushka;
class PlayerControllerRigidbody;

class SmoothCamera : public Component {
  BW_COMPONENT(SmoothCamera)

 public:
  // ---- set in the scene ----
  Ref<GraviPushka> gravi_gun;                        // its `rotation` pauses the sway
  Ref<PlayerControllerRigidbody> player_controller;  // its camSpeed scales the look
  float amount = 0.02f;     // m per degree of look turn
  float maxAmount = 0.03f;  // m, the largest offset on each axis
  float smooth = 3;         // per second, easing toward the target position

  const Vec3& restPosition() const { return def; }

  void start() override;
  void update() override;

 private:
  Vec3 def;     // the rest position: the local position on the first frame
  Vec3 factor;  // the current target offset; z stays 0
};

}  // namespace bw

#pragma once
// Trails a target in the horizontal plane at the x and z offset it had on
// its first frame, easing toward that point every frame (a tenth of a second
// or longer lands on it), and settles at the target's own height.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace bw {

class SmoothFollow1 : public Component {
  BW_COMPONENT(SmoothFollow1)

 public:
  Ref<GameObject> target;  // set in the scene

  void start() override;
  void update() override;

 private:
  float initialDistanceX = 0;  // m, own x - target x on the first frame
  float initialDistanceZ = 0;  // m, own z - target z on the first frame
};

}  // namespace bw

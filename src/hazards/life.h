#pragma once
// A health pickup: it turns about its own up axis at 40°/s, and the player
// touching its trigger collider gains one life and the pickup goes.
#include "engine/scene/Component.h"

namespace bw {

class life : public Component {
  BW_COMPONENT(life)
 public:
  static constexpr float kTurnDegreesPerSecond = 40.0f;

  void update() override;
  void onTriggerEnter(Collider& other) override;

 private:
  bool taken_ = false;  // touched already this frame; the object goes at its end
};

}  // namespace bw

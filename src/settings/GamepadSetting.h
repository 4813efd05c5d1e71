#pragma once
// The settings' gamepad row: the sticks' dead zone in percent of their
// travel, kept in the preferences and applied at once.
#include "engine/scene/Component.h"

namespace bw {

class Slider;

class GamepadSetting : public Component {
  BW_COMPONENT(GamepadSetting)

 public:
  Ref<Slider> dead_zone_slider;  // shows the stored value when the panel is made

  // 0 … 50 (percent); outside, it is held to the range; not a number: refused.
  void SetDeadZone(float percent);

  void start() override;
};

}  // namespace bw

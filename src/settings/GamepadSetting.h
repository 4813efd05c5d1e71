#pragma once
// The settings' gamepad row: the sticks' dead zone in percent of their
// travel (settings::deadZone), kept in the preferences and applied at once.
#include "engine/scene/Component.h"

namespace bw {

class Slider;

class GamepadSetting : public Component {
  BW_COMPONENT(GamepadSetting)

 public:
  Ref<Slider> dead_zone_slider;  // shows the stored value when the panel is made

  // Within the setting's range (percent, rounded to a whole number);
  // outside, it is held to the range; not a number: refused.
  void SetDeadZone(float percent);

  void awake() override;  // the slider gets the setting's range
  void start() override;
};

}  // namespace bw

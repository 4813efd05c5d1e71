#pragma once
// The driving panel's speedometer: the speed of the car the player sits in,
// in km/h, every frame; empty in a chair or on foot.
#include <string>

#include "engine/scene/Component.h"

namespace bw {

class Text;

class SpeedReadout : public Component {
  BW_COMPONENT(SpeedReadout)

 public:
  Ref<Text> text;  // where the reading goes; set in the template

  // The reading for a forward speed in m/s: "37 km/h", backwards too.
  static std::string reading(float forwardSpeed);

  void update() override;
};

}  // namespace bw

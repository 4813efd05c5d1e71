#pragma once
// Clipping: the children of a Mask are drawn, and take pointer input, only
// inside its rectangle (the screen bounds of it). It draws its own graphic
// unless showMaskGraphic is off.
#include "engine/scene/Component.h"

namespace bw {

class Mask : public Component {
  BW_COMPONENT(Mask)

 public:
  bool showMaskGraphic = true;
};

}  // namespace bw

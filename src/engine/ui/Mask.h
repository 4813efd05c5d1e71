#pragma once
// Clipping: the children of a Mask or RectMask are drawn, and take pointer
// input, only inside its rectangle (the screen bounds of it). A Mask draws
// its own graphic unless showMaskGraphic is off; a RectMask has none.
#include "engine/scene/Component.h"

namespace bw {

class Mask : public Component {
  BW_COMPONENT(Mask)

 public:
  bool showMaskGraphic = true;
};

class RectMask : public Component {
  BW_COMPONENT(RectMask)

 public:
  // Pixels the clip rectangle is grown by on every side (negative shrinks).
  float padding = 0;
};

}  // namespace bw

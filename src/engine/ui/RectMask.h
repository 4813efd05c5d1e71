#pragma once
// Clipping without a graphic: the children of a RectMask are drawn, and take
// pointer input, only inside its rectangle grown by its padding.
#include "engine/scene/Component.h"

namespace bw {

class RectMask : public Component {
  BW_COMPONENT(RectMask)

 public:
  // Pixels the clip rectangle is grown by on every side (negative shrinks).
  float padding = 0;
};

}  // namespace bw

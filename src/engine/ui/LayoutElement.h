#pragma once
// What a layout group should take an element's size to be, or that it
// keeps its own place.
#include "engine/scene/Component.h"
#include "engine/scene/Reflection.h"

namespace bw {

class LayoutElement : public Component {
  BW_COMPONENT(LayoutElement)

 public:
  bool ignoreLayout = false;
  float preferredWidth = -1;   // < 0: not set
  float preferredHeight = -1;  // < 0: not set
};

}  // namespace bw

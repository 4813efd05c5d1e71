#pragma once
// Shows a number in the Text beside it: a slider's onValueChanged calls Show,
// so a control that only picks a value still says which one it holds.
#include "engine/scene/Component.h"

namespace bw {

class ValueText : public Component {
  BW_COMPONENT(ValueText)

 public:
  int decimals = 0;    // places after the point
  std::string suffix;  // after the number, e.g. " s"

  void Show(float value);
};

}  // namespace bw

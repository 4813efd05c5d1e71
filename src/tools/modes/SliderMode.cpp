// Slider: two shots let the objects slide along the line between the two
// points only; with a piston force on the panel its two keys drive it between its limits.
#include <memory>

#include "tools/ConstraintMode.h"

namespace bw {

std::unique_ptr<ToolMode> makeSliderMode() {
  return std::make_unique<ConstraintMode>(ConstraintKind::Slider, "Slider", "Slider");
}

}  // namespace bw

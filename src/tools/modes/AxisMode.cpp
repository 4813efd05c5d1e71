// Axis: two shots hinge the objects about the first hit's surface normal through
// the first point; with a motor torque on the panel its two keys turn it forward and back.
#include <memory>

#include "tools/ConstraintMode.h"

namespace bw {

std::unique_ptr<ToolMode> makeAxisMode() {
  return std::make_unique<ConstraintMode>(ConstraintKind::Axis, "Axis", "Axis");
}

}  // namespace bw

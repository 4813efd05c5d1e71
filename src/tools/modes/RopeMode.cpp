// Rope: two shots tie a rope between the points hit, no longer than the panel's
// length (the distance between them when that is 0), slack when shorter.
#include <memory>

#include "tools/ConstraintMode.h"

namespace bw {

std::unique_ptr<ToolMode> makeRopeMode() {
  return std::make_unique<ConstraintMode>(ConstraintKind::Rope, "Rope", "Rope");
}

}  // namespace bw

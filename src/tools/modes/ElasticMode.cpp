// Elastic: two shots tie a spring of the panel's stiffness and damping
// between the points, at rest at the distance between them.
#include <memory>

#include "tools/ConstraintMode.h"

namespace bw {

std::unique_ptr<ToolMode> makeElasticMode() {
  return std::make_unique<ConstraintMode>(ConstraintKind::Elastic, "Elastic", "Elastic");
}

}  // namespace bw

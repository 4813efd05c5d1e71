// Ball socket: two shots join the objects at the first point so that they
// turn freely about it, within the panel's cone and twist where those are set.
#include <memory>

#include "tools/ConstraintMode.h"

namespace bw {

std::unique_ptr<ToolMode> makeBallSocketMode() {
  return std::make_unique<ConstraintMode>(ConstraintKind::BallSocket, "Ball socket", "Ball socket");
}

}  // namespace bw

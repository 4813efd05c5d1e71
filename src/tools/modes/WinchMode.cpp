// Winch: two shots tie a rope whose length the winch's two keys shorten and
// lengthen at the panel's speed.
#include <memory>

#include "tools/ConstraintMode.h"

namespace bw {

std::unique_ptr<ToolMode> makeWinchMode() {
  return std::make_unique<ConstraintMode>(ConstraintKind::Winch, "Winch", "Winch");
}

}  // namespace bw

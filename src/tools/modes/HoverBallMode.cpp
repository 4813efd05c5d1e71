// Hover ball: a shot fits a hover ball where it hits a buildable object,
// under the object's group root; the ball takes the parameter panel's hover
// ball settings and its own height on its first frame.
#include <memory>

#include "tools/ToolGun.h"
#include "tools/ToolMode.h"

namespace bw {
namespace {

class HoverBallMode : public ToolMode {
 public:
  std::string caption() const override { return "悬浮球"; }
  std::string hint(const ToolGun&) const override { return "Hover ball: shoot an object to fit one"; }
  ToolTargets targets(const ToolGun&) const override { return kBuildable; }
  void hit(ToolGun& gun, const ToolHit& hit) override {
    if (gun.HoverBall(&hit.object, hit.point)) gun.PlaySound();
  }
  GameObject* aimed(const ToolGun&, const ToolHit& hit) const override {
    return ToolGun::GetParentObject(&hit.object);
  }
};

}  // namespace

std::unique_ptr<ToolMode> makeHoverBallMode() { return std::make_unique<HoverBallMode>(); }

}  // namespace bw

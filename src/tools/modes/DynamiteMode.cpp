// Dynamite: a shot places a charge one metre straight above wherever it hits
// (but on an attachment). The charge stays a root object of its own and takes
// the parameter panel's dynamite settings.
#include <memory>

#include "tools/ToolGun.h"
#include "tools/ToolMode.h"

namespace bw {
namespace {

class DynamiteMode : public ToolMode {
 public:
  std::string caption() const override { return "炸药"; }
  std::string hint(const ToolGun&) const override { return "Dynamite: shoot where the charge goes"; }
  ToolTargets targets(const ToolGun&) const override { return kAnySpot; }
  void hit(ToolGun& gun, const ToolHit& hit) override {
    if (gun.Dynamite(hit.point + Vec3{0, 1, 0})) gun.PlaySound();
  }
  // Acts on a spot, not on what it hit.
  GameObject* aimed(const ToolGun&, const ToolHit&) const override { return nullptr; }
};

}  // namespace

std::unique_ptr<ToolMode> makeDynamiteMode() { return std::make_unique<DynamiteMode>(); }

}  // namespace bw

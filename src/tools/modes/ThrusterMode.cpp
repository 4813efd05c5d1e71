// Thruster: a shot fits a thruster where it hits a buildable object, under
// the object's group root, its forward axis into the surface; the thruster
// takes the parameter panel's thruster settings.
#include <memory>

#include "tools/ToolGun.h"
#include "tools/ToolMode.h"

namespace bw {
namespace {

class ThrusterMode : public ToolMode {
 public:
  std::string caption() const override { return "推进器"; }
  std::string hint(const ToolGun&) const override { return "Thruster: shoot an object to fit one"; }
  ToolTargets targets(const ToolGun&) const override { return kBuildable; }
  void hit(ToolGun& gun, const ToolHit& hit) override {
    const Vec3 intoSurface = Quat::lookRotation(-hit.normal, Vec3::up()).eulerAngles();
    if (gun.Thruster(&hit.object, hit.point, intoSurface)) gun.PlaySound();
  }
  GameObject* aimed(const ToolGun&, const ToolHit& hit) const override {
    return ToolGun::GetParentObject(&hit.object);
  }
};

}  // namespace

std::unique_ptr<ToolMode> makeThrusterMode() { return std::make_unique<ThrusterMode>(); }

}  // namespace bw

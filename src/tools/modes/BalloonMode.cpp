// Balloon: a shot ties a balloon to a buildable object where it hits, on a
// rope, pulling up with the parameter panel's force on its rope length; one
// step of the undo history. Any shot of the tool gun
// that hits a balloon pops it, whatever the mode (the gun sees to that).
#include <memory>

#include "contraptions/Balloon.h"
#include "contraptions/Parameter.h"
#include "services/ScriptHelper.h"
#include "engine/log/Log.h"
#include "tools/ToolGun.h"
#include "tools/ToolMode.h"
#include "undo/BackManager.h"

namespace bw {
namespace {

class BalloonMode : public ToolMode {
 public:
  std::string caption() const override { return "Balloon"; }
  std::string hint(const ToolGun&) const override { return "Balloon: shoot an object to tie one on"; }
  ToolTargets targets(const ToolGun&) const override { return kBuildable; }
  void hit(ToolGun& gun, const ToolHit& hit) override {
    // The parameter panel's settings; without a panel, the balloon's own.
    BalloonSettings settings;
    if (ScriptHelper* services = ScriptHelper::Instance(); services && services->parameter)
      settings = services->parameter->balloonSettings;
    GameObject* made = Balloon::tie(hit.object, hit.point, settings.force, settings.length);
    if (!made) return;
    if (gun.back_manager) gun.back_manager->AddDelete(made);
    gun.PlaySound();
  }
  GameObject* aimed(const ToolGun&, const ToolHit& hit) const override {
    return ToolGun::GetParentObject(&hit.object);
  }
};

}  // namespace

std::unique_ptr<ToolMode> makeBalloonMode() { return std::make_unique<BalloonMode>(); }

}  // namespace bw

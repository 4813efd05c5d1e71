// Material: a shot gives the body it hits the parameter panel's material
// (its friction, bounce and knock). A weld group is one rigid body, so the
// whole group takes it: the material is kept on the group root.
#include <memory>

#include "contraptions/Parameter.h"
#include "engine/log/Log.h"
#include "objects/ObjectModel.h"
#include "objects/Surface.h"
#include "services/ScriptHelper.h"
#include "tools/ToolGun.h"
#include "tools/ToolMode.h"
#include "undo/BackManager.h"

namespace bw {
namespace {

class MaterialMode : public ToolMode {
 public:
  std::string caption() const override { return "Material"; }
  std::string hint(const ToolGun&) const override {
    return "Material: shoot an object to set its group's surface";
  }
  ToolTargets targets(const ToolGun&) const override { return kBuildable; }
  void hit(ToolGun& gun, const ToolHit& hit) override {
    ScriptHelper* services = ScriptHelper::Instance();
    Parameter* panel = services ? services->parameter.get() : nullptr;
    const auto& table = Surfaces::materials();
    const int index = panel ? panel->materialSettings.material : MaterialSettings{}.material;
    const SurfaceKind& kind = table[static_cast<size_t>(index) < table.size() ? index : 0];
    GameObject* root = ToolGun::GetParentObject(&hit.object);
    SurfaceLook before = Surface::lookOf(*root);
    if (!Surface::SetMaterial(*root, kind.name)) return;
    if (gun.back_manager) gun.back_manager->AddSurface(root, std::move(before));
    Log::info(std::string("Material ") + root->name() + " " + kind.name);
    gun.PlaySound();
  }
  GameObject* aimed(const ToolGun&, const ToolHit& hit) const override {
    return ToolGun::GetParentObject(&hit.object);
  }
};

}  // namespace

std::unique_ptr<ToolMode> makeMaterialMode() { return std::make_unique<MaterialMode>(); }

}  // namespace bw

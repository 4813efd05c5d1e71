// Paint: a shot gives the part it hits the parameter panel's paint colour.
// The part, not its whole weld group: a player paints a car's plate red and
// its wheels black one shot at a time; a group painted at once would leave
// no way to build in two colours. The part is the member the hit collider
// belongs to (or the root), with its visual children.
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

// The member (or the root) that the collider's object is part of.
GameObject* paintedPart(const ToolHit& hit) {
  GameObject* obj = &hit.colliderObject;
  while (obj != &hit.object && !isMemberTag(obj->tag())) {
    GameObject* parent = obj->transform().parent();
    if (!parent) break;
    obj = parent;
  }
  return obj;
}

class PaintMode : public ToolMode {
 public:
  std::string caption() const override { return "Paint"; }
  std::string hint(const ToolGun&) const override { return "Paint: shoot a part to give it the panel's colour"; }
  ToolTargets targets(const ToolGun&) const override { return kBuildable; }
  void hit(ToolGun& gun, const ToolHit& hit) override {
    ScriptHelper* services = ScriptHelper::Instance();
    Parameter* panel = services ? services->parameter.get() : nullptr;
    const auto& palette = Surfaces::palette();
    const int index = panel ? panel->paintSettings.colour : PaintSettings{}.colour;
    const Surfaces::Swatch& swatch = palette[static_cast<size_t>(index) < palette.size() ? index : 0];
    GameObject* part = paintedPart(hit);
    SurfaceLook before = Surface::lookOf(*part);
    Surface::Paint(*part, swatch.color);
    if (gun.back_manager) gun.back_manager->AddSurface(part, std::move(before));
    Log::info(std::string("Paint ") + part->name() + " " + swatch.name);
    gun.PlaySound();
  }
  GameObject* aimed(const ToolGun&, const ToolHit& hit) const override { return paintedPart(hit); }
};

}  // namespace

std::unique_ptr<ToolMode> makePaintMode() { return std::make_unique<PaintMode>(); }

}  // namespace bw

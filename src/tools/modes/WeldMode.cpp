// Weld: the first shot picks a buildable object that welds, the second joins
// the first pick's group into the group of what it hit. The pick stays
// through mode changes until a weld uses it.
#include <memory>

#include "engine/log/Log.h"
#include "tools/ToolGun.h"
#include "tools/ToolMode.h"

namespace bw {
namespace {

class WeldMode : public ToolMode {
 public:
  std::string caption() const override { return "焊接"; }
  std::string hint(const ToolGun& gun) const override {
    return gun.currentWeld ? "Weld: shoot the second object to join them" : "Weld: shoot the first object";
  }
  ToolTargets targets(const ToolGun&) const override { return ToolHit::WeldObject; }
  void hit(ToolGun& gun, const ToolHit& hit) override {
    Log::info("WeldObject");
    gun.PlaySound();
    if (!gun.currentWeld)
      gun.currentWeld.reset(&hit.object);
    else
      gun.WeldObjects(gun.currentWeld.get(), &hit.object);
  }
  GameObject* pick(const ToolGun& gun) const override { return gun.currentWeld.get(); }
};

}  // namespace

std::unique_ptr<ToolMode> makeWeldMode() { return std::make_unique<WeldMode>(); }

}  // namespace bw

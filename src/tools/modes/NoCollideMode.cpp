// No-collide: the first shot picks a buildable object, the second keeps the
// first pick's group and the group of what it hit from colliding with each
// other; both go on colliding with everything else. One step in the undo
// history. A shot at the pick's own group, or at a pair that already has
// one, drops the pick and makes nothing.
#include <memory>

#include "contraptions/NoCollide.h"
#include "engine/log/Log.h"
#include "tools/ToolGun.h"
#include "tools/ToolMode.h"
#include "undo/BackManager.h"

namespace bw {
namespace {

class NoCollideMode : public ToolMode {
 public:
  std::string caption() const override { return "No-collide"; }
  std::string hint(const ToolGun&) const override {
    return first_ ? "No-collide: shoot the second object" : "No-collide: shoot the first object";
  }
  ToolTargets targets(const ToolGun&) const override { return kBuildable; }
  void hit(ToolGun& gun, const ToolHit& hit) override {
    GameObject* group = ToolGun::GetParentObject(&hit.object);
    if (!group) return;
    GameObject* first = first_.get();
    if (!first || first->isDestroying()) {
      first_.reset(group);
      gun.PlaySound();
      return;
    }
    first_.reset();
    if (first == group || NoCollide::between(*first, *group) || NoCollide::between(*group, *first)) return;
    GameObject* pair = NoCollide::make(*first, *group);
    if (!pair) return;
    Log::info("NoCollide \"" + first->name() + "\" and \"" + group->name() + "\"");
    if (gun.back_manager) gun.back_manager->AddDelete(pair);
    gun.PlaySound();
  }
  GameObject* aimed(const ToolGun&, const ToolHit& hit) const override {
    return ToolGun::GetParentObject(&hit.object);
  }
  GameObject* pick(const ToolGun&) const override { return first_.get(); }

 private:
  Ref<GameObject> first_;
};

}  // namespace

std::unique_ptr<ToolMode> makeNoCollideMode() { return std::make_unique<NoCollideMode>(); }

}  // namespace bw

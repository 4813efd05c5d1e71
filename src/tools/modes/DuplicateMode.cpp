// Duplicate: the first shot picks a buildable object as the source; the next
// places a copy of its whole group wherever it hits (but on an attachment),
// its origin half the source's height above the hit point. A copy placed on
// a buildable object also makes that object the next source.
#include <memory>

#include "tools/ToolGun.h"
#include "tools/ToolMode.h"

namespace bw {
namespace {

class DuplicateMode : public ToolMode {
 public:
  std::string caption() const override { return "复制"; }
  std::string hint(const ToolGun& gun) const override {
    return gun.currentDuplicate ? "Duplicate: shoot where the copy goes" : "Duplicate: shoot the object to copy";
  }
  ToolTargets targets(const ToolGun& gun) const override { return gun.currentDuplicate ? kAnySpot : kBuildable; }
  void hit(ToolGun& gun, const ToolHit& hit) override {
    if (GameObject* source = gun.currentDuplicate.get()) {
      gun.Duplicate(source, hit.point + Vec3{0, ToolGun::HeightObject(source), 0});  // clears the source
      gun.PlaySound();
    }
    if ((hit.kind & kBuildable) && !gun.currentDuplicate) {
      gun.currentDuplicate.reset(&hit.object);
      gun.PlaySound();
    }
  }
  // A source set, the next shot acts on a spot.
  GameObject* aimed(const ToolGun& gun, const ToolHit& hit) const override {
    return gun.currentDuplicate ? nullptr : &hit.object;
  }
  GameObject* pick(const ToolGun& gun) const override { return gun.currentDuplicate.get(); }
};

}  // namespace

std::unique_ptr<ToolMode> makeDuplicateMode() { return std::make_unique<DuplicateMode>(); }

}  // namespace bw

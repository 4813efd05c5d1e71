// Delete: a shot destroys the group it hit (the hit object is the group's
// root), an attachment alone, or the whole ragdoll a body part belongs to.
// Deletions are not recorded for undo.
#include <memory>

#include "objects/RagdollPart.h"
#include "tools/ToolGun.h"
#include "tools/ToolMode.h"

namespace bw {
namespace {

class DeleteMode : public ToolMode {
 public:
  std::string caption() const override { return "删除"; }
  std::string hint(const ToolGun&) const override { return "Delete: shoot an object to remove it"; }
  ToolTargets targets(const ToolGun&) const override {
    return ToolHit::Attachment | kBuildable | ToolHit::RagdollPart;
  }
  void hit(ToolGun& gun, const ToolHit& hit) override {
    if (hit.kind == ToolHit::Attachment)
      gun.Delete(&hit.colliderObject);
    else if (hit.kind == ToolHit::RagdollPart)
      gun.DeleteRagdoll(&hit.object);
    else
      gun.Delete(&hit.object);
    gun.PlaySound();
  }
  GameObject* aimed(const ToolGun&, const ToolHit& hit) const override {
    if (hit.kind == ToolHit::Attachment) return &hit.colliderObject;
    if (hit.kind == ToolHit::RagdollPart) {
      const auto* part = hit.object.getComponent<RagdollPart>();
      return part && part->parent ? part->parent.get() : nullptr;
    }
    return &hit.object;
  }
};

}  // namespace

std::unique_ptr<ToolMode> makeDeleteMode() { return std::make_unique<DeleteMode>(); }

}  // namespace bw

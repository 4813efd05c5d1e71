#include "engine/fx/FxSystem.h"

#include "engine/fx/FxWorld.h"
#include "engine/fx/ParticleSystem.h"

namespace bw {

void FxSystem::collectBillboards(Scene& scene, std::vector<BillboardBatch>& batches) {
  FxWorld* world = scene.findExtension<FxWorld>();
  if (!world) return;
  BillboardBatch additive, alpha;
  additive.blend = BlendMode::Additive;
  alpha.blend = BlendMode::Alpha;
  for (const auto& ref : world->systems) {
    ParticleSystem* ps = ref.get();
    if (!ps || !ps->isActiveAndEnabled()) continue;
    ps->collect(ps->additive ? additive.billboards : alpha.billboards);
  }
  // Smoke first, so that fire glows through it rather than being hidden by it.
  if (!alpha.billboards.empty()) batches.push_back(std::move(alpha));
  if (!additive.billboards.empty()) batches.push_back(std::move(additive));
}

}  // namespace bw

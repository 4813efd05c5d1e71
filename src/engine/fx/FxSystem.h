#pragma once
// Hands the particles of the shown scene to the renderer: one batch of
// alpha-blended particles (the renderer sorts them back to front), then one
// of additive ones.
#include <vector>

#include "engine/core/EngineSystem.h"
#include "engine/render/DrawLists.h"

namespace bw {

class FxSystem : public EngineSystem {
 public:
  FxSystem() = default;
  FxSystem(const FxSystem&) = delete;
  FxSystem& operator=(const FxSystem&) = delete;
  // Appends the scene's live particles to `batches`.
  void collectBillboards(Scene& scene, std::vector<BillboardBatch>& batches);
  void addDrawLists(Scene& scene, SceneDrawLists& lists) override { collectBillboards(scene, lists.billboards); }
};

}  // namespace bw
